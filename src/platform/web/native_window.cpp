/*
 * Connects the program to its web page: the window is a canvas, and failures go to the page's
 * script.
 */
#include "platform/native_window.h"

#include <emscripten.h>

#include <string>

#include "platform/web/web_window.h"

namespace morvane::platform {
namespace {

// clang-format off
EM_JS(void, page_fail, (const char* message), {
  morvanePage.fail(UTF8ToString(message));
});
// clang-format on

}  // namespace

std::unique_ptr<Window> openNativeWindow(const WindowLayout& layout, const Clock& clock) {
  return std::make_unique<web::WebWindow>(layout, clock);
}

void reportFailure(std::string_view message) {
  // A string_view need not end in a null, where UTF8ToString stops reading.
  const std::string line(message);
  page_fail(line.c_str());
}

}  // namespace morvane::platform

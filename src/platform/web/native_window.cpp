#include "platform/native_window.h"

#include <emscripten.h>

#include <cstdio>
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
  const std::string line(message);
  page_fail(line.c_str());
}

// A page starts the program with no arguments, so it never asks for a reply;
// were it to, standard output is the browser's console.
bool printReply(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace morvane::platform

/*
 * Reads the server's resource string, parses it into a temporary database, looks up one entry and
 * divides its number by 96. Each step that finds nothing usable falls back to scale 1.
 */
#include "platform/x11/display_scale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace morvane::platform::x11 {
namespace {

constexpr double kDotsPerInchAtScaleOne = 96.0;

struct DatabaseDeleter {
  void operator()(_XrmHashBucketRec* database) const { XrmDestroyDatabase(database); }
};

}  // namespace

double displayScaleOf(Display* display) {
  // The resources as the server holds them at the call: read once, at start, as toolkits do.
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) {
    return 1.0;
  }
  XrmInitialize();
  const std::unique_ptr<_XrmHashBucketRec, DatabaseDeleter> database(
      XrmGetStringDatabase(resources));
  char* type = nullptr;
  XrmValue value{};
  if (!database || !XrmGetResource(database.get(), "Xft.dpi", "Xft.Dpi", &type, &value) ||
      value.addr == nullptr) {
    return 1.0;
  }
  // The size counts the terminating null, which is left out here.
  const std::string text(value.addr, value.size > 0 ? value.size - 1 : 0);
  char* end = nullptr;
  const double dotsPerInch = std::strtod(text.c_str(), &end);
  // No digits were read, as with an empty text; "120" goes on to give 1.25.
  if (end == text.c_str()) {
    return 1.0;
  }
  return dotsPerInch / kDotsPerInchAtScaleOne;
}

}  // namespace morvane::platform::x11

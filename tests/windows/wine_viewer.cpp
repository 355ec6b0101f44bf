#include "wine_viewer.h"

#include <gtest/gtest.h>

namespace morvane::testing {

using namespace std::chrono_literals;

std::map<std::string, std::string> wineEnvironment(const std::string& display) {
  return {{"DISPLAY", display},
          {"WINEPREFIX", MORVANE_WINE_PREFIX},
          {"WINEDEBUG", "-all"},
          {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

std::unique_ptr<ChildProcess> startUnderWine(const std::string& display) {
  return std::make_unique<ChildProcess>(MORVANE_WINE64, std::vector<std::string>{MORVANE_PROGRAM},
                                        wineEnvironment(display));
}

const FrameMatcher& WineViewer::frames() {
  static const FrameMatcher matcher(MORVANE_FRAMES_DIR);
  return matcher;
}

WineViewer::WineViewer()
    : xvfb_(std::make_unique<XvfbServer>()),
      display_(std::make_unique<X11Display>(xvfb_->display())),
      program_(startUnderWine(xvfb_->display())) {
  // Wine starts its own services the first time, which takes a few seconds.
  const auto found = display_->findWindowByTitle(kCaption, 60s);
  if (!found) {
    throw std::runtime_error("no window titled with the caption; Wine said: " +
                             program_->capturedStderr());
  }
  window_ = *found;
  watch_ = std::make_unique<FrameWatch>(*display_, window_, frames(), kSameFrame);
}

}  // namespace morvane::testing

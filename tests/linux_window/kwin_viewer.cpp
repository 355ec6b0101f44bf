#include "kwin_viewer.h"

#include <stdexcept>

#include "program_under_test.h"
#include "viewer.h"

namespace morvane::testing {

using namespace std::chrono_literals;

namespace {

// Even logical pixels are whole device pixels at 1.5: there the compositor shows the window's
// buffer one to one, and its screenshots take the area's device pixels as they are.
constexpr int kPlaceX = 300;
constexpr int kPlaceY = 200;
// At 1.5 the window shows the double-size frames at 6/8.
constexpr int kEighthsAtOneAndAHalf = 6;

}  // namespace

KwinViewer::KwinViewer()
    : WatchedWindow(250ms), kwin_(std::make_unique<KwinSession>(kOutputScale)) {
  auto environment = kwin_->clientEnvironment();
  environment["MORVANE_WINDOW_SYSTEM"] = "";
  // Decoded before the program starts: reading its first pictures cannot wait for it.
  const FrameMatcher& shown = frames();
  program_ =
      std::make_unique<ChildProcess>(programUnderTest(), std::vector<std::string>{}, environment);
  const auto placed = kwin_->placeWindow("morvane", kPlaceX, kPlaceY, 20s);
  if (!placed) {
    throw std::runtime_error("KWin mapped no window of app id morvane; the program said: " +
                             program_->capturedStderr());
  }
  window_ = *placed;
  watch(std::make_unique<FrameWatch>([this] { return kwin_->grab(window_); },
                                     [this](int x, int y) { movePointerTo(x, y); }, shown,
                                     kExactMatch, &Viewer::frames()));
}

KwinViewer::~KwinViewer() {
  stopWatching();
  program_.reset();
}

void KwinViewer::movePointerTo(int x, int y) {
  kwin_->movePointerTo(window_.x + x, window_.y + y);
}

void KwinViewer::click() {
  kwin_->pressLeftButton();
  kwin_->releaseLeftButton();
}

const FrameMatcher& KwinViewer::frames() {
  static const FrameMatcher matcher(MORVANE_FRAMES_DIR "/2x", kEighthsAtOneAndAHalf);
  return matcher;
}

}  // namespace morvane::testing

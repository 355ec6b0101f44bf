/*
 * Shows pictures at the pacer's turns and hands over kept input, with serve() as the loop beneath
 * the waits here. Each round of it collects window events, tests whether to stop, then either
 * presents a soft picture again sharp or waits. The handlers stored by activate() must be there
 * before processPendingEvents() runs.
 */
#include "platform/paced_window.h"

#include <algorithm>

namespace morvane::platform {

void PacedWindow::activate(EventHandlers& handlers) {
  handlers_ = &handlers;
  handlers.onActivated();
}

void PacedWindow::showPicture(const EncodedPicture& picture) {
  if (shown_ != nullptr && &picture != shown_ && !firstPainted()) {
    // With no deadline, only the first paint or an exception ends this wait.
    serve(Clock::TimePoint::max(), [this] { return firstPainted(); });
  }
  const auto now = clock_.now();
  if (const auto turn = pacer_.takeTurn(now); now < turn) {
    serve(turn);
  }
  if (&picture == shown_) {
    return;
  }
  // A picture that comes after one that stayed is likely to stay too.
  const auto at = clock_.now();
  // If kStill is 100 ms, pictures at 0, 16 and 150 ms show sharp, soft and sharp.
  const Detail detail = shown_ == nullptr || at - shownAt_ >= kStill ? Detail::sharp : Detail::soft;
  shownDetail_ = presentAlone(picture, detail);
  shown_ = &picture;
  shownAt_ = at;
}

void PacedWindow::processPendingEvents() {
  // What a pause kept comes first, as it arrived first.
  takeArrivedEvents();
  input_.handOver(*handlers_);
}

void PacedWindow::pauseUntil(Clock::TimePoint deadline) {
  serve(deadline);
}

void PacedWindow::quit() {
  throw QuitRequested{};
}

void PacedWindow::serve(Clock::TimePoint deadline, const std::function<bool()>& enough) {
  for (;;) {
    takeArrivedEvents();
    // Events are taken before this test, so a deadline already past still serves the window once.
    if ((enough && enough()) || clock_.now() >= deadline) {
      return;
    }
    const bool sharpening = !presenting_ && shownDetail_ == Detail::soft;
    if (sharpening && clock_.now() >= shownAt_ + kStill) {
      shownDetail_ = presentAlone(*shown_, Detail::sharp);
      continue;
    }
    waitForEvents(sharpening ? std::min(deadline, shownAt_ + kStill) : deadline);
  }
}

PacedWindow::Detail PacedWindow::presentAlone(const EncodedPicture& picture, Detail detail) {
  presenting_ = true;
  // The destructor resets the flag even when present() throws; left set, it would stop later
  // sharpening.
  struct PresentEnd {
    bool& presenting;
    ~PresentEnd() { presenting = false; }
  } presentEnd{presenting_};
  return present(picture, detail);
}

}  // namespace morvane::platform

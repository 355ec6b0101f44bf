/*
 * Paces pictures, keeps the window system served during waits and hands input to the handlers. The
 * waits here run through serve(), which also replaces a soft picture with a sharp one once it has
 * stayed long enough. activate() must come before processPendingEvents(), which dereferences the
 * handlers it stores.
 */
#include "platform/desktop/paced_window.h"

#include <algorithm>

namespace morvane::platform {

void PacedWindow::activate(EventHandlers& handlers) {
  handlers_ = &handlers;
  handlers.onActivated();
}

void PacedWindow::showPicture(const EncodedPicture& picture) {
  if (shown_ != nullptr && &picture != shown_ && !firstPainted()) {
    serve(Clock::TimePoint::max(), [this] { return firstPainted(); });
  }
  const auto now = clock_.now();
  // The turn is taken even for a picture already on screen, so a pass that repeats it is paced
  // too.
  if (const auto turn = pacer_.takeTurn(now); now < turn) {
    serve(turn);
  }
  if (&picture == shown_) {
    return;
  }
  // Soft only in a run: the first picture's successor comes a refresh after
  // it, and then stays for the start-up pace.
  const auto at = clock_.now();
  const bool cameFast = shown_ != nullptr && at - shownAt_ < kStill;
  // Pictures at 0, 16, 32 and 48 ms show sharp, sharp, soft, soft. After a gap of 100 ms the next
  // is sharp and clears the flag, so its successor is sharp as well.
  const Detail detail = cameFast && shownCameFast_ ? Detail::soft : Detail::sharp;
  shownDetail_ = presentAlone(picture, detail);
  shown_ = &picture;
  shownAt_ = at;
  shownCameFast_ = cameFast;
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
    if ((enough && enough()) || clock_.now() >= deadline) {
      return;
    }
    const bool sharpening = !presenting_ && shownDetail_ == Detail::soft;
    if (sharpening && clock_.now() >= shownAt_ + kStill) {
      shownDetail_ = presentAlone(*shown_, Detail::sharp);
      // Presenting can take time and serve events, so the exit tests run again before any wait.
      continue;
    }
    waitForEvents(sharpening ? std::min(deadline, shownAt_ + kStill) : deadline);
  }
}

PacedWindow::Detail PacedWindow::presentAlone(const EncodedPicture& picture, Detail detail) {
  presenting_ = true;
  struct PresentEnd {
    bool& presenting;
    ~PresentEnd() { presenting = false; }
  } presentEnd{presenting_};
  return present(picture, detail);
}

}  // namespace morvane::platform

#include "platform/desktop/paced_window.h"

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
  if (const auto turn = pacer_.takeTurn(now); now < turn) {
    serve(turn);
  }
  if (&picture == shown_) {
    return;
  }
  present(picture);
  shown_ = &picture;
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
    waitForEvents(deadline);
  }
}

}  // namespace morvane::platform

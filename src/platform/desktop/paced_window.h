#pragma once

#include <functional>

#include "platform/clock.h"
#include "platform/pending_input.h"
#include "platform/presentation_pacer.h"
#include "platform/window.h"

namespace morvane::platform {

// A desktop window as every window system makes it: input kept from its
// arrival to the next event pass, pictures shown at the pacer's turns, and
// the window system served whenever the program waits. A backend supplies
// the four calls below; this class makes them into a Window.
class PacedWindow : public Window {
 public:
  void activate(EventHandlers& handlers) final;
  // Waits for the window's first paint before the second picture, then for
  // the pacer's turn; a picture already on screen is not presented again.
  void showPicture(const EncodedPicture& picture) final;
  void processPendingEvents() final;
  void pauseUntil(Clock::TimePoint deadline) final;
  [[noreturn]] void quit() final;

 protected:
  explicit PacedWindow(const Clock& clock) : clock_(clock) {}

  // Reads what the window system has sent and serves it, without waiting:
  // repaints, pings, the close button; input goes to keep().
  virtual void takeArrivedEvents() = 0;
  // Waits until `deadline` or until the window system sends something.
  virtual void waitForEvents(Clock::TimePoint deadline) = 0;
  // Whether the window has been painted on screen once. Until it is, what is
  // presented may be lost, so no second picture takes the first one's place.
  virtual bool firstPainted() const = 0;
  // Decodes `picture` and puts it on screen. Where the window system must
  // first give the means to (a free buffer, word that the picture before is
  // on screen), it waits for them through serve(), as every wait here does:
  // the window system is served and input is kept for the next event pass.
  virtual void present(const EncodedPicture& picture) = 0;

  // Serves the window system until `deadline` or, sooner, until `enough` holds.
  void serve(Clock::TimePoint deadline, const std::function<bool()>& enough = {});
  void keep(const PendingInput& input) { input_.add(input); }
  PresentationPacer& pacer() { return pacer_; }
  const Clock& clock() const { return clock_; }

 private:
  const Clock& clock_;
  PresentationPacer pacer_{kFallbackRefreshRate};
  EventHandlers* handlers_ = nullptr;
  PendingInputQueue input_;
  const EncodedPicture* shown_ = nullptr;
};

}  // namespace morvane::platform

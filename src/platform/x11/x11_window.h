#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/native_window.h"
#include "platform/paced_window.h"

namespace morvane::platform::x11 {

// The main window on Xlib: one top-level window of fixed size that shows the
// picture from its top-left corner and hands key presses, clicks and pointer
// moves to the handlers in the event passes. Opens and maps the window on
// construction; throws PlatformError when there is no display or no window.
class X11Window final : public PacedWindow {
 public:
  X11Window(const WindowLayout& layout, const Clock& clock);
  ~X11Window() override;
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

 private:
  void takeArrivedEvents() override;
  void waitForEvents(Clock::TimePoint deadline) override;
  bool firstPainted() const override;
  Detail present(const EncodedPicture& picture, Detail detail) override;

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace morvane::platform::x11

#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/native_window.h"
#include "platform/paced_window.h"
#include "platform/wayland/display_connection.h"

namespace morvane::platform::wayland {

// The main window on Wayland: one toplevel surface of fixed size that shows
// the picture from its top-left corner and hands key presses, clicks and
// pointer moves to the handlers in the event passes. Makes the window on
// construction; throws PlatformError when the compositor lacks what it needs.
class WaylandWindow final : public PacedWindow {
 public:
  WaylandWindow(const WindowLayout& layout, const Clock& clock,
                std::unique_ptr<DisplayConnection> connection);
  ~WaylandWindow() override;
  WaylandWindow(const WaylandWindow&) = delete;
  WaylandWindow& operator=(const WaylandWindow&) = delete;

 private:
  void takeArrivedEvents() override;
  void waitForEvents(Clock::TimePoint deadline) override;
  bool firstPainted() const override;
  Detail present(const EncodedPicture& picture, Detail detail) override;

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace morvane::platform::wayland

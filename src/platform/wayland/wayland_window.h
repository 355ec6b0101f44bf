#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/native_window.h"
#include "platform/wayland/display_connection.h"
#include "platform/window.h"

namespace morvane::platform::wayland {

// The main window on Wayland: one toplevel surface of fixed size that shows
// the picture from its top-left corner and hands key presses, clicks and
// pointer moves to the handlers in the event passes. Makes the window on
// construction; throws PlatformError when the compositor lacks what it needs.
class WaylandWindow final : public Window {
 public:
  WaylandWindow(const WindowLayout& layout, const Clock& clock,
                std::unique_ptr<DisplayConnection> connection);
  ~WaylandWindow() override;
  WaylandWindow(const WaylandWindow&) = delete;
  WaylandWindow& operator=(const WaylandWindow&) = delete;

  void activate(EventHandlers& handlers) override;
  void showPicture(const EncodedPicture& picture) override;
  void processPendingEvents() override;
  void pauseUntil(Clock::TimePoint deadline) override;
  [[noreturn]] void quit() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace morvane::platform::wayland

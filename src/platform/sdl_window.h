#pragma once

#include <memory>
#include <string_view>

#include "platform/clock.h"
#include "platform/native_window.h"
#include "platform/window.h"

namespace morvane::platform {

// The window on SDL2's software framebuffer. Opens and shows the window on
// construction; throws PlatformError when there is no display or no window.
class SdlWindow final : public Window {
 public:
  SdlWindow(const WindowLayout& layout, const Clock& clock);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  void activate(EventHandlers& handlers) override;
  void showPicture(const EncodedPicture& picture) override;
  void processPendingEvents() override;
  void pauseUntil(Clock::TimePoint deadline) override;
  [[noreturn]] void quit() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace morvane::platform

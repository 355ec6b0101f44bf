#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/native_window.h"
#include "platform/pending_input.h"
#include "platform/presentation_pacer.h"
#include "platform/window.h"

namespace morvane::platform::web {

// The window as a canvas in a web page (page/): the page queues the input
// and draws the pictures; the program takes the input in its event passes and
// gives the browser its turn as each pass waits for its display frame.
class WebWindow final : public Window {
 public:
  WebWindow(const WindowLayout& layout, const Clock& clock);

  void activate(EventHandlers& handlers) override;
  void showPicture(const EncodedPicture& picture) override;
  void preparePicture(const EncodedPicture& picture) override;
  void processPendingEvents() override;
  void pauseUntil(Clock::TimePoint deadline) override;
  [[noreturn]] void quit() override;

 private:
  void handOverPageInput();
  void throwIfThePageFailed() const;

  const Clock& clock_;
  EventHandlers* handlers_ = nullptr;
  PresentationPacer pacer_{kFallbackRefreshRate};
  // The picture the next event pass waits for, if any.
  const EncodedPicture* awaited_ = nullptr;
  PendingInputQueue pending_;
};

}  // namespace morvane::platform::web

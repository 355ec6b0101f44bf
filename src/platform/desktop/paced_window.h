#pragma once

#include <chrono>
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
//
// Above scale 1 a picture may be shown soft, the frame itself scaled up by
// the window system, a quarter of the pixels of the sharp one decoded from
// the double-size frame. A picture that comes within kStill of the one
// before, which came within kStill of its own (a run at a pace faster than
// that), is shown soft; one that stays kStill is presented again, sharp,
// while the window waits. Any other (the first two, the start-up pace, a
// stop, a scrub, the slower paces) is shown sharp at once. At the paces
// faster than kStill, decoding the double-size frame at each step would
// cost about three times the processor's time of scale 1; a person sees the
// fine detail only in a picture that stays.
class PacedWindow : public Window {
 public:
  static constexpr std::chrono::milliseconds kStill{100};
  // How a picture is shown: soft, the frame itself scaled to the window the
  // cheapest way the window system offers, or sharp.
  enum class Detail { soft, sharp };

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
  // Decodes `picture` and puts it on screen at `detail` or sharper; returns
  // the detail it shows, sharp where the soft way is sharp too (at scale 1,
  // the frame itself). Where the window system must first give the means to
  // (a free buffer, word that the picture before is on screen), it waits for
  // them through serve(), as every wait here does: the window system is
  // served and input is kept for the next event pass.
  virtual Detail present(const EncodedPicture& picture, Detail detail) = 0;

  // Serves the window system until `deadline` or, sooner, until `enough` holds.
  void serve(Clock::TimePoint deadline, const std::function<bool()>& enough = {});
  void keep(const PendingInput& input) { input_.add(input); }
  PresentationPacer& pacer() { return pacer_; }
  const Clock& clock() const { return clock_; }
  // The picture on screen, which a window shows again at a new scale; none before the first.
  const EncodedPicture* shownPicture() const { return shown_; }

 private:
  // Presents with no other picture presented from within its waits.
  Detail presentAlone(const EncodedPicture& picture, Detail detail);

  const Clock& clock_;
  PresentationPacer pacer_{kFallbackRefreshRate};
  EventHandlers* handlers_ = nullptr;
  PendingInputQueue input_;
  const EncodedPicture* shown_ = nullptr;
  Clock::TimePoint shownAt_{};
  Detail shownDetail_ = Detail::sharp;
  // Whether the shown picture came within kStill of the one before.
  bool shownCameFast_ = false;
  // While a picture is presented, its waits present nothing else.
  bool presenting_ = false;
};

}  // namespace morvane::platform

// The show sequence and the event passes every desktop window shares, on a
// window system whose events come at chosen moments of a fake clock.
#include "platform/desktop/paced_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "support/scripted_window.h"

namespace morvane::platform {
namespace {

using std::chrono::milliseconds;

// A window system that paints the window first at a chosen moment, 50 Hz from
// then on, and sends input at chosen moments.
class FakeWindowSystem final : public PacedWindow {
 public:
  FakeWindowSystem(FakeClock& clock, Clock::TimePoint firstPaint)
      : PacedWindow(clock), clock_(clock), firstPaint_(firstPaint) {}

  void sendAt(Clock::TimePoint at, PendingInput input) { sent_.emplace(at, input); }

  struct Presented {
    std::string_view name;
    Clock::TimePoint at;
  };
  const std::vector<Presented>& presented() const { return presented_; }

 private:
  void takeArrivedEvents() override {
    if (!painted_ && clock_.now() >= firstPaint_) {
      painted_ = true;
      pacer().setRefreshRate(50);
      pacer().holdFrom(clock_.now());
    }
    while (!sent_.empty() && sent_.begin()->first <= clock_.now()) {
      keep(sent_.begin()->second);
      sent_.erase(sent_.begin());
    }
  }

  void waitForEvents(Clock::TimePoint deadline) override {
    auto wakeAt = deadline;
    if (!painted_) {
      wakeAt = std::min(wakeAt, firstPaint_);
    }
    if (!sent_.empty()) {
      wakeAt = std::min(wakeAt, sent_.begin()->first);
    }
    clock_.advance(wakeAt - clock_.now());
  }

  bool firstPainted() const override { return painted_; }

  void present(const EncodedPicture& picture) override {
    presented_.push_back({picture.name, clock_.now()});
  }

  FakeClock& clock_;
  Clock::TimePoint firstPaint_;
  bool painted_ = false;
  std::multimap<Clock::TimePoint, PendingInput> sent_;
  std::vector<Presented> presented_;
};

class RecordingHandlers final : public EventHandlers {
 public:
  void onActivated() override { taken += "activated "; }
  void onClick() override { taken += "click "; }
  void onDoubleClick() override { taken += "double-click "; }
  void onKeyPress(std::uint16_t code) override { taken += "key " + std::to_string(code) + " "; }
  void onPointerMove(float x, float y) override {
    taken += "move " + std::to_string(static_cast<int>(x)) + "," +
             std::to_string(static_cast<int>(y)) + " ";
  }

  std::string taken;
};

const EncodedPicture kFirst{"first", {}, {}};
const EncodedPicture kSecond{"second", {}, {}};

TEST(PacedWindow, TheSecondPictureWaitsForTheFirstPaintAndARefreshFromIt) {
  FakeClock clock;
  const auto start = clock.now();
  FakeWindowSystem window(clock, start + milliseconds(300));
  window.showPicture(kFirst);
  window.showPicture(kSecond);
  ASSERT_EQ(window.presented().size(), 2u);
  EXPECT_EQ(window.presented()[0].at, start);
  EXPECT_EQ(window.presented()[1].name, "second");
  EXPECT_EQ(window.presented()[1].at, start + milliseconds(320));
}

TEST(PacedWindow, APictureAlreadyShownIsNotPresentedAgainButItsPassStillWaitsItsTurn) {
  FakeClock clock;
  const auto start = clock.now();
  FakeWindowSystem window(clock, start);
  window.pauseUntil(start);  // painted, and paced from now
  window.showPicture(kFirst);
  window.showPicture(kFirst);
  EXPECT_EQ(window.presented().size(), 1u);
  EXPECT_EQ(clock.now(), start + milliseconds(40));
  window.showPicture(kSecond);
  ASSERT_EQ(window.presented().size(), 2u);
  EXPECT_EQ(window.presented()[0].at, start + milliseconds(20));
  EXPECT_EQ(window.presented()[1].at, start + milliseconds(60));
}

TEST(PacedWindow, InputThatArrivesInAPauseReachesTheHandlersInTheNextPassInOrder) {
  FakeClock clock;
  const auto start = clock.now();
  FakeWindowSystem window(clock, start);
  RecordingHandlers handlers;
  window.activate(handlers);
  window.sendAt(start + milliseconds(10), PendingInput::keyPress(43));
  window.sendAt(start + milliseconds(20), PendingInput::pointerMove(-1, 5));
  window.sendAt(start + milliseconds(30), PendingInput::click());
  window.pauseUntil(start + milliseconds(50));
  EXPECT_EQ(clock.now(), start + milliseconds(50));
  EXPECT_EQ(handlers.taken, "activated ");
  window.processPendingEvents();
  EXPECT_EQ(handlers.taken, "activated key 43 move -1,5 click ");
  window.processPendingEvents();
  EXPECT_EQ(handlers.taken, "activated key 43 move -1,5 click ");
}

TEST(PacedWindow, QuitEndsWhatCalledIt) {
  FakeClock clock;
  FakeWindowSystem window(clock, clock.now());
  EXPECT_THROW(window.quit(), QuitRequested);
}

}  // namespace
}  // namespace morvane::platform

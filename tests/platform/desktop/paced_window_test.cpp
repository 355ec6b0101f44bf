// The show sequence and the event passes every desktop window shares, on a
// window system whose events come at chosen moments of a fake clock.
#include "platform/desktop/paced_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "support/scripted_window.h"

namespace morvane::platform {
namespace {

using std::chrono::milliseconds;

// A window system that paints the window first at a chosen moment, 50 Hz from
// then on, and sends input at chosen moments. Above scale 1 it shows a
// picture soft when asked to; at 1 every picture is sharp.
class FakeWindowSystem final : public PacedWindow {
 public:
  FakeWindowSystem(FakeClock& clock, Clock::TimePoint firstPaint, bool aboveScaleOne = false)
      : PacedWindow(clock), clock_(clock), firstPaint_(firstPaint), aboveScaleOne_(aboveScaleOne) {}

  // Inputs may be given in any order of time; those for the same moment keep the order in which
  // they were added.
  void sendAt(Clock::TimePoint at, PendingInput input) { sent_.emplace(at, input); }

  // The name is a view and must outlive the window, as the names of kFirst and kSecond do. The
  // detail is the one really shown, not the one asked for.
  struct Presented {
    std::string_view name;
    Clock::TimePoint at;
    Detail detail = Detail::sharp;
  };
  const std::vector<Presented>& presented() const { return presented_; }

 private:
  // The first paint is noticed by the first pass at or after its moment, and just once. Holding
  // the pacer from then puts the next turn a refresh later: painted at 300 ms, at 50 Hz, the next
  // picture comes at 320.
  void takeArrivedEvents() override {
    if (!painted_ && clock_.now() >= firstPaint_) {
      painted_ = true;
      pacer().setRefreshRate(50);
      pacer().holdFrom(clock_.now());
    }
    // An input due exactly now must be taken, since waitForEvents stops the clock right on its
    // moment. Left in the map, it would make the next wait advance by nothing.
    while (!sent_.empty() && sent_.begin()->first <= clock_.now()) {
      keep(sent_.begin()->second);
      sent_.erase(sent_.begin());
    }
  }

  // Nothing sleeps: the clock jumps to the deadline, the first paint or the next input, whichever
  // is earliest. Once painted, the paint's moment is left out, as it lies in the past and would
  // pull the wake-up back.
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

  // Returns the detail shown, so that the caller learns whether a sharp picture is still owed. At
  // scale 1 a soft request is answered with sharp, and no second presentation should follow.
  Detail present(const EncodedPicture& picture, Detail detail) override {
    const Detail shown = aboveScaleOne_ ? detail : Detail::sharp;
    presented_.push_back({picture.name, clock_.now(), shown});
    return shown;
  }

  FakeClock& clock_;
  Clock::TimePoint firstPaint_;
  bool aboveScaleOne_;
  bool painted_ = false;
  std::multimap<Clock::TimePoint, PendingInput> sent_;
  std::vector<Presented> presented_;
};

// Writes each call as a word and a space into one string, so that a single comparison checks which
// handlers ran, how often and in what order.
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

// Without JPEG bytes, as nothing here decodes: the fake window reads only the name.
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
  // The first picture goes up at once, before any paint. The second waits for the paint at 300 ms
  // and then one refresh of 20 ms.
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
  // The repeated picture used up the turn at 40 ms though nothing was presented, so kSecond below
  // gets the one at 60.
  EXPECT_EQ(clock.now(), start + milliseconds(40));
  window.showPicture(kSecond);
  ASSERT_EQ(window.presented().size(), 2u);
  EXPECT_EQ(window.presented()[0].at, start + milliseconds(20));
  EXPECT_EQ(window.presented()[1].at, start + milliseconds(60));
}

// In a run, where a picture comes within 100 ms of the one before and that one within 100 ms
// of its own, a picture is soft, and sharp once it has stayed 100 ms; any other is sharp at
// once. At scale 1 each picture is presented once.
TEST(PacedWindow, APictureInAFastRunIsSoftAndSharpOnceItStays) {
  using Detail = PacedWindow::Detail;
  // The picture at 40 ms is sharp, since the one before it followed nothing. The one at 60 comes
  // 20 ms after a picture that itself came 20 ms after another, so it is soft until 160. At 320
  // the run is new again, as the picture at 300 came 240 ms after its predecessor; at 380 both
  // gaps, 60 and 20 ms, are short.
  const struct {
    bool aboveScaleOne;
    std::vector<std::tuple<std::string_view, int, Detail>> presented;
  } cases[] = {
      {true,
       {{"first", 20, Detail::sharp},
        {"second", 40, Detail::sharp},
        {"first", 60, Detail::soft},
        {"first", 160, Detail::sharp},
        {"second", 300, Detail::sharp},
        {"first", 320, Detail::sharp},
        {"second", 380, Detail::soft},
        {"second", 480, Detail::sharp}}},
      {false,
       {{"first", 20, Detail::sharp},
        {"second", 40, Detail::sharp},
        {"first", 60, Detail::sharp},
        {"second", 300, Detail::sharp},
        {"first", 320, Detail::sharp},
        {"second", 380, Detail::sharp}}},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    const auto start = clock.now();
    FakeWindowSystem window(clock, start, c.aboveScaleOne);
    window.pauseUntil(start);  // painted, and paced from now
    window.showPicture(kFirst);
    window.showPicture(kSecond);
    window.showPicture(kFirst);
    // The sharp picture due at 160 ms has to come during this pause, without another call to
    // showPicture.
    window.pauseUntil(start + milliseconds(300));
    window.showPicture(kSecond);
    window.showPicture(kFirst);
    window.pauseUntil(start + milliseconds(380));
    window.showPicture(kSecond);
    // Long enough for the last soft picture to turn sharp at 480 ms.
    window.pauseUntil(start + milliseconds(600));
    std::vector<std::tuple<std::string_view, int, Detail>> presented;
    for (const auto& p : window.presented()) {
      presented.emplace_back(
          p.name, static_cast<int>(std::chrono::duration_cast<milliseconds>(p.at - start).count()),
          p.detail);
    }
    EXPECT_EQ(presented, c.presented) << "above scale 1: " << c.aboveScaleOne;
  }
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
  // The pause ran its full length and only kept the three inputs; handlers are called for them in
  // the next pass.
  EXPECT_EQ(handlers.taken, "activated ");
  window.processPendingEvents();
  EXPECT_EQ(handlers.taken, "activated key 43 move -1,5 click ");
  // A second pass delivers nothing more, so each input was handed over once.
  window.processPendingEvents();
  EXPECT_EQ(handlers.taken, "activated key 43 move -1,5 click ");
}

TEST(PacedWindow, QuitEndsWhatCalledIt) {
  FakeClock clock;
  FakeWindowSystem window(clock, clock.now());
  // No picture was shown, no handlers were activated and no pass was made: quit throws regardless.
  EXPECT_THROW(window.quit(), QuitRequested);
}

}  // namespace
}  // namespace morvane::platform

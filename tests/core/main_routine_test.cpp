#include "core/main_routine.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "core/pause.h"
#include "support/scripted_window.h"
#include "ui/main_window.h"

namespace morvane {
namespace {

using platform::PendingInput;
using namespace std::chrono_literals;

constexpr int kStartUpPasses = kFrameCount - 1;

// A run of N passes makes the 23 start-up passes and N - 23 loop passes, and
// ends when the loop asks for one more; so it shows frame 0 and then N - 22 frames.

// Pictures with names only: the scripted window never decodes them.
struct NamedHolders {
  NamedHolders() {
    for (int i = 0; i < kFrameCount; ++i) {
      names[i] = "frame" + std::to_string(i);
      pictures[i] = {names[i], {}, {}};
    }
  }
  std::array<std::string, kFrameCount> names;
  std::array<platform::EncodedPicture, kFrameCount> pictures;
};

// The real main window and main routine on a scripted window.
class ScriptedRun {
 public:
  explicit ScriptedRun(int passes)
      : window_(clock_, passes), mainWindow_(window_, clock_, holders_.pictures) {}

  ScriptedRun& at(int pass, PendingInput event) {
    window_.deliverInPass(pass, event);
    return *this;
  }

  // Runs until the script ends or a handler quits.
  ScriptedRun& go() {
    try {
      window_.activate(mainWindow_);
    } catch (const platform::ScriptFinished&) {
    } catch (const platform::QuitRequested&) {
    }
    return *this;
  }

  // Frame numbers in the order shown.
  std::vector<int> framesShown() const {
    std::vector<int> frames;
    for (const auto& shown : window_.shown()) {
      frames.push_back(std::stoi(std::string(shown.name.substr(5))));
    }
    return frames;
  }

  const platform::ScriptedWindow& window() const { return window_; }
  const platform::FakeClock& clock() const { return clock_; }
  const MotionState& state() const { return mainWindow_.state(); }

 private:
  NamedHolders holders_;
  platform::FakeClock clock_;
  platform::ScriptedWindow window_;
  ui::Morvane mainWindow_;
};

// The pixel position whose user-scale coordinates give the fastest pace.
constexpr int kTopLeft = 0;

TEST(StartUp, ShowsFrameZeroFirstThenRunsForward) {
  ScriptedRun run(kStartUpPasses + 3);
  run.go();

  ASSERT_EQ(run.framesShown(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(run.window().shown()[0].afterPass, 0) << "frame 0 comes before any event pass";
  EXPECT_EQ(run.window().shown()[1].afterPass, kStartUpPasses)
      << "the table is filled with one event pass per further frame";
  EXPECT_EQ(run.state().n, motion_code::running);
  EXPECT_EQ(run.state().k, 1000000.0f);
}

TEST(StartUp, EachFurtherFrameIsPreparedJustBeforeItsEventPass) {
  ScriptedRun run(kStartUpPasses + 1);
  run.go();

  const auto& prepared = run.window().prepared();
  ASSERT_EQ(prepared.size(), static_cast<std::size_t>(kStartUpPasses));
  for (int i = 1; i < kFrameCount; ++i) {
    EXPECT_EQ(prepared[i - 1].name, "frame" + std::to_string(i));
    EXPECT_EQ(prepared[i - 1].afterPass, i - 1) << "frame " << i;
  }
}

TEST(StartUp, PausesOneMillionAndOneCountsPerFrame) {
  ScriptedRun run(kStartUpPasses + 3);
  run.go();

  const auto& shown = run.window().shown();
  ASSERT_EQ(shown.size(), 5u);
  for (std::size_t i = 2; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].at - shown[i - 1].at, 1000001 * kCountDuration);
  }
}

TEST(StartUp, CommandsDuringTheStartUpPassesAreOverridden) {
  ScriptedRun run(kStartUpPasses + 2);
  run.at(4, PendingInput::keyPress('/'))
      .at(9, PendingInput::pointerMove(kTopLeft, kTopLeft))
      .at(12, PendingInput::keyPress('-'))
      .go();

  EXPECT_EQ(run.framesShown(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(run.state().k, 1000000.0f);
}

TEST(StartUp, QuitDuringTheStartUpPassesEndsBeforeTheLoop) {
  for (const PendingInput quit : {PendingInput::keyPress(27), PendingInput::doubleClick()}) {
    ScriptedRun run(100);
    run.at(10, quit).go();
    EXPECT_EQ(run.window().quitInPass(), 10);
    EXPECT_EQ(run.window().passesMade(), 10) << "no pass after the quit";
    EXPECT_EQ(run.framesShown(), std::vector<int>{0});
  }
}

TEST(StartUp, ClickDuringTheStartUpPassesSavesAStoppedState) {
  // The click that returns to speed mode puts back the n = 0 saved before the run began.
  ScriptedRun run(kStartUpPasses + 5);
  run.at(3, PendingInput::click()).at(kStartUpPasses + 2, PendingInput::click()).go();

  EXPECT_EQ(run.framesShown(), (std::vector<int>{0, 1, 2, 2, 2, 2, 2}));
  EXPECT_EQ(run.state().n, motion_code::stopped);
}

TEST(Loop, EventsOfOnePassActOnTheNextStep) {
  const int firstLoopPass = kStartUpPasses + 1;  // the pass after frame 1 is shown
  struct Case {
    std::vector<std::uint16_t> keys;
    std::vector<int> frames;
  };
  const Case cases[] = {
      {{'-'}, {0, 1, 23, 22, 21}}, {{'-', '+'}, {0, 1, 3, 4, 5}}, {{' '}, {0, 1, 2, 2, 2}},
      {{'/'}, {0, 1, 0, 0, 0}},    {{'q', 'Z'}, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    ScriptedRun run(kStartUpPasses + 3);
    for (const std::uint16_t key : c.keys) {
      run.at(firstLoopPass, PendingInput::keyPress(key));
    }
    run.go();
    EXPECT_EQ(run.framesShown(), c.frames) << "first key " << c.keys.front();
  }
}

TEST(Loop, SeveralScrubMovesInOnePassStepAtMostOnce) {
  const int firstLoopPass = kStartUpPasses + 1;
  ScriptedRun run(kStartUpPasses + 4);
  run.at(firstLoopPass, PendingInput::click())
      .at(firstLoopPass + 1, PendingInput::pointerMove(10, 100))
      .at(firstLoopPass + 1, PendingInput::pointerMove(10, 200))
      .at(firstLoopPass + 1, PendingInput::pointerMove(10, 50))
      .go();

  // The last move went up: one step back, and the start-up run stops.
  EXPECT_EQ(run.framesShown(), (std::vector<int>{0, 1, 2, 1, 1, 1}));
  EXPECT_EQ(run.state().n, motion_code::stopped);
  const auto& shown = run.window().shown();
  EXPECT_EQ(shown[4].at - shown[3].at, 10001 * kCountDuration) << "scrub mode pauses 10000 counts";
}

TEST(Loop, SecondClickResumesTheRunSavedByTheFirst) {
  const int firstLoopPass = kStartUpPasses + 1;
  ScriptedRun run(kStartUpPasses + 7);
  run.at(firstLoopPass, PendingInput::keyPress('-'))           // backward run: 23, 22
      .at(firstLoopPass + 1, PendingInput::click())            // scrub mode
      .at(firstLoopPass + 2, PendingInput::pointerMove(5, 5))  // stops at 22
      .at(firstLoopPass + 3, PendingInput::pointerMove(5, 9))  // one step forward: 23
      .at(firstLoopPass + 4, PendingInput::click())            // backward run again
      .go();

  EXPECT_EQ(run.framesShown(), (std::vector<int>{0, 1, 23, 22, 22, 23, 22, 21, 20}));
}

TEST(Loop, PointerAtTheTopLeftGivesTheShortestPause) {
  ScriptedRun run(kStartUpPasses + 4);
  run.at(kStartUpPasses + 1, PendingInput::pointerMove(kTopLeft, kTopLeft)).go();

  const auto& shown = run.window().shown();
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[2].at - shown[1].at, 1000001 * kCountDuration);
  EXPECT_EQ(shown[3].at - shown[2].at, kCountDuration);
  EXPECT_EQ(shown[4].at - shown[3].at, kCountDuration);
}

TEST(Loop, PointerFarBeyondTheScreenGivesTheLongestPause) {
  // Both coordinates negative: k = X x 30 x Y is about 7.9e16, past what the clock can count.
  constexpr int kFarOut = std::numeric_limits<int>::min();
  ScriptedRun run(kStartUpPasses + 3);
  run.at(kStartUpPasses + 1, PendingInput::pointerMove(kFarOut, kFarOut)).go();

  const auto& shown = run.window().shown();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_GT(run.state().k, 7.0e16f);
  EXPECT_EQ(shown[3].at - shown[2].at, kMaxPauseCounts * kCountDuration);
  EXPECT_EQ(shown[4].at - shown[3].at, kMaxPauseCounts * kCountDuration);
}

class Delay : public testing::Test {
 protected:
  Delay() : window_(clock_, 1000), routine_(window_, clock_, state_, holders_.pictures) {}

  // How long one call of delay paused, and the passes it made.
  std::pair<platform::Clock::Duration, int> pauseOnce(float k) {
    state_.k = k;
    const auto before = clock_.now();
    const int passesBefore = window_.passesMade();
    routine_.delay();
    return {clock_.now() - before, window_.passesMade() - passesBefore};
  }

  NamedHolders holders_;
  platform::FakeClock clock_;
  platform::ScriptedWindow window_;
  MotionState state_;
  MainRoutine routine_;
};

TEST_F(Delay, PausesFloorOfKPlusOneCountsThenMakesOneEventPass) {
  const std::pair<float, int> cases[] = {{0.0f, 1}, {0.5f, 1},  {0.99f, 1},  {1.0f, 2},
                                         {2.5f, 3}, {-1.0f, 0}, {-0.25f, 0}, {10000.0f, 10001}};
  for (const auto& [k, counts] : cases) {
    const auto [paused, passes] = pauseOnce(k);
    EXPECT_EQ(paused, counts * kCountDuration) << "k = " << k;
    EXPECT_EQ(passes, 1) << "k = " << k;
  }
}

TEST_F(Delay, TimeSpentShowingIsPartOfThePause) {
  const auto pause = pauseLength(999.0f);  // 5 ms
  pauseOnce(999.0f);

  clock_.advance(2ms);  // stepping and showing took 2 ms
  EXPECT_EQ(pauseOnce(999.0f).first, pause - 2ms);

  clock_.advance(8ms);  // longer than the whole pause: no wait at all
  EXPECT_EQ(pauseOnce(999.0f).first, 0ms);
  EXPECT_EQ(pauseOnce(999.0f).first, pause) << "the next pause is whole again";
}

}  // namespace
}  // namespace morvane

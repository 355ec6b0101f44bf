// Every input sequence keeps the motion state sound: long random sequences of
// keys, pointer moves, clicks and double-clicks through the real handlers and
// main routine, checked after every event and every stepping pass.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <string>

#include "input_space/input_sequence_run.h"
#include "input_space/random_input.h"

namespace morvane::input_space {
namespace {

constexpr long kEventsPerTestRun = 1'000'000;

// A fresh seed each time, so that every test run explores further; a failure
// names its seed, and MORVANE_INPUT_SEED replays it.
std::uint64_t chosenSeed() {
  if (const char* replay = std::getenv("MORVANE_INPUT_SEED")) {
    return std::stoull(replay);
  }
  std::random_device device;
  return (std::uint64_t{device()} << 32) | device();
}

TEST(AnyInputSequence, KeepsTheMotionStateSound) {
  const std::uint64_t seed = chosenSeed();
  SCOPED_TRACE("seed " + std::to_string(seed) +
               "; replay with MORVANE_INPUT_SEED=" + std::to_string(seed));
  RandomInput input(seed);
  long events = 0;
  long passes = 0;
  long runs = 0;
  long quits = 0;
  // A quit drops the rest of its pass, so the input is topped up before each run.
  while (events < kEventsPerTestRun) {
    input.allowEvents(kEventsPerTestRun - events);
    const RunOutcome run = runInputSequence(input);
    ++runs;
    ASSERT_FALSE(run.fault.has_value()) << "run " << runs << ": " << *run.fault;
    events += run.events;
    passes += run.steppingPasses;
    quits += run.quit ? 1 : 0;
  }
  // Each run but the last ends by a quit, so start-up and both quits are covered.
  EXPECT_GE(quits, runs - 1);
  EXPECT_GT(runs, 50);
  std::cout << "checked " << events << " events and " << passes << " stepping passes in " << runs
            << " runs, seed " << seed << "\n";
  RecordProperty("events", std::to_string(events));
}

// The events above are counted where the handlers are called; a short script
// shows what a run counts and where it stops.
class Script final : public InputSource {
 public:
  explicit Script(std::vector<std::vector<PendingInput>> passes) : passes_(std::move(passes)) {}
  bool nextPass(std::vector<PendingInput>& events) override {
    if (next_ == passes_.size()) {
      return false;
    }
    events = passes_[next_++];
    return true;
  }

 private:
  std::vector<std::vector<PendingInput>> passes_;
  std::size_t next_ = 0;
};

constexpr std::size_t kStartUpPasses = 23;

TEST(InputSequenceRun, CountsEventsAndSteppingPassesUntilTheQuit) {
  std::vector<std::vector<PendingInput>> passes(kStartUpPasses);
  passes.push_back({PendingInput::keyPress('+'), PendingInput::pointerMove(5, 5)});
  passes.push_back({});
  passes.push_back({PendingInput::click(), PendingInput::doubleClick()});
  passes.push_back({PendingInput::keyPress('-')});
  Script script(passes);

  const RunOutcome run = runInputSequence(script);
  EXPECT_FALSE(run.fault.has_value()) << *run.fault;
  EXPECT_TRUE(run.quit);
  EXPECT_EQ(run.events, 4) << "the event after the double-click is never delivered";
  EXPECT_EQ(run.steppingPasses, 3);
}

TEST(InputSequenceRun, EndsWhenTheInputRunsOut) {
  Script script(std::vector<std::vector<PendingInput>>(kStartUpPasses + 10));
  const RunOutcome run = runInputSequence(script);
  EXPECT_FALSE(run.fault.has_value()) << *run.fault;
  EXPECT_FALSE(run.quit);
  EXPECT_EQ(run.events, 0);
  EXPECT_EQ(run.steppingPasses, 11) << "ten loop passes, and the step before the next pass";
}

TEST(InputSequenceRun, EndsARunWhosePausesAddUpToACentury) {
  // Far beyond the screen the pause is the longest, about 64 days: 575 of them pass a century.
  std::vector<std::vector<PendingInput>> passes(kStartUpPasses);
  constexpr auto kFarOut = static_cast<float>(std::numeric_limits<int>::min());
  passes.push_back({PendingInput::pointerMove(kFarOut, kFarOut)});
  passes.resize(passes.size() + 1000);
  Script script(passes);
  const RunOutcome run = runInputSequence(script);
  EXPECT_FALSE(run.fault.has_value()) << *run.fault;
  EXPECT_FALSE(run.quit);
  EXPECT_EQ(run.steppingPasses, 1 + 575) << "the first pause is still the start-up one";
}

}  // namespace
}  // namespace morvane::input_space

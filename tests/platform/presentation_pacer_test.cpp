#include "platform/presentation_pacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace morvane::platform {
namespace {

using std::chrono::milliseconds;

const Clock::TimePoint kStart{std::chrono::seconds(100)};

TEST(PresentationPacer, PassesFasterThanTheDisplayWaitForARefreshEachAndNoneIsSkipped) {
  PresentationPacer pacer(50);  // 20 ms a refresh
  pacer.holdFrom(kStart);
  // Passes 1 ms apart, as at the fastest pace: each turn one refresh after the one before.
  Clock::TimePoint now = kStart;
  for (int pass = 1; pass <= 5; ++pass) {
    const auto turn = pacer.takeTurn(now);
    EXPECT_EQ(turn, kStart + pass * milliseconds(20)) << "pass " << pass;
    now = turn + milliseconds(1);
  }
}

TEST(PresentationPacer, PassesSlowerThanTheDisplayPresentAtOnce) {
  PresentationPacer pacer(50);
  pacer.holdFrom(kStart);
  for (const auto at : {milliseconds(25), milliseconds(70), milliseconds(90), milliseconds(500)}) {
    EXPECT_EQ(pacer.takeTurn(kStart + at), kStart + at);
  }
  // A pass 5 ms after the last still waits out the rest of its refresh.
  EXPECT_EQ(pacer.takeTurn(kStart + milliseconds(505)), kStart + milliseconds(520));
}

TEST(PresentationPacer, ARefreshRateMeasuredLaterAppliesFromTheNextTurn) {
  PresentationPacer pacer(60);
  pacer.setRefreshRate(125);  // 8 ms
  EXPECT_EQ(pacer.refresh(), milliseconds(8));
  EXPECT_EQ(pacer.takeTurn(kStart), kStart);
  EXPECT_EQ(pacer.takeTurn(kStart + milliseconds(1)), kStart + milliseconds(8));
}

}  // namespace
}  // namespace morvane::platform

// A held key repeats at the compositor's delay and rate, as an X server repeats it.
#include "platform/wayland/key_repeat.h"

#include <gtest/gtest.h>

namespace morvane::platform::wayland {
namespace {

using namespace std::chrono_literals;

const Clock::TimePoint kPressed{10s};

TEST(KeyRepeat, RepeatsTheHeldKeyAfterTheDelayAtTheRate) {
  KeyRepeat repeat;
  repeat.setRate(25, 600);  // every 40 ms after 600 ms
  repeat.press(30, kPressed);
  EXPECT_EQ(repeat.nextDue(), kPressed + 600ms);
  EXPECT_EQ(repeat.takeDue(kPressed + 599ms), 0);
  EXPECT_EQ(repeat.takeDue(kPressed + 600ms), 1);
  EXPECT_EQ(repeat.takeDue(kPressed + 600ms), 0) << "a repeat came twice";
  EXPECT_EQ(repeat.takeDue(kPressed + 720ms), 3);
  EXPECT_EQ(repeat.key(), 30u);
}

TEST(KeyRepeat, StopsWhenTheKeyIsReleasedOrAnotherTakesOver) {
  KeyRepeat repeat;
  repeat.setRate(25, 600);
  repeat.press(30, kPressed);
  repeat.release(31);  // another key's release changes nothing
  EXPECT_TRUE(repeat.nextDue().has_value());
  repeat.press(31, kPressed + 100ms);  // the last key pressed repeats
  EXPECT_EQ(repeat.nextDue(), kPressed + 700ms);
  EXPECT_EQ(repeat.takeDue(kPressed + 700ms), 1);
  EXPECT_EQ(repeat.key(), 31u);
  repeat.release(31);
  EXPECT_FALSE(repeat.nextDue().has_value());
  EXPECT_EQ(repeat.takeDue(kPressed + 10s), 0);
}

TEST(KeyRepeat, ARateOfZeroRepeatsNothing) {
  KeyRepeat repeat;
  repeat.setRate(0, 600);
  repeat.press(30, kPressed);
  EXPECT_FALSE(repeat.nextDue().has_value());
  EXPECT_EQ(repeat.takeDue(kPressed + 10s), 0);
}

}  // namespace
}  // namespace morvane::platform::wayland

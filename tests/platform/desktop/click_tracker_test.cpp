// Clicks and double-clicks from the left button's presses and releases, as
// both Linux windows make them.
#include "platform/desktop/click_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvane::platform {
namespace {

constexpr int kWidth = 100;
constexpr int kHeight = 80;

struct Action {
  bool press;
  std::uint32_t timeMs;  // of a press
  int x;
  int y;
};

Action press(std::uint32_t timeMs, int x, int y) {
  return {true, timeMs, x, y};
}

// A release has no time of its own: the 0 only fills the field, and run never hands it to the
// tracker.
Action release(int x, int y) {
  return {false, 0, x, y};
}

// What the tracker gives after each action: "-" for nothing, "c" for a click,
// "d" for a double-click.
std::string run(const std::vector<Action>& actions) {
  // A new tracker for each sequence, so that a press left over from one case cannot pair with the
  // first press of the next.
  ClickTracker tracker(kWidth, kHeight);
  std::string given;
  for (const Action& a : actions) {
    const auto input = a.press ? tracker.press(a.timeMs, a.x, a.y) : tracker.release(a.x, a.y);
    // Nothing is ruled out first, as the kind can be read only from an input that is there. Each
    // action adds one character, so a place in the string is a place in the sequence, and "?"
    // makes a kind that is neither click fail the comparison.
    given += !input                                           ? "-"
             : input->kind == PendingInput::Kind::click       ? "c"
             : input->kind == PendingInput::Kind::doubleClick ? "d"
                                                              : "?";
  }
  return given;
}

TEST(ClickTracker, PressesAndReleasesMakeClicksAndDoubleClicks) {
  struct Case {
    const char* what;
    std::vector<Action> actions;
    const char* given;
  };
  // A double-click comes with the second press, and the release after it gives nothing: presses at
  // 1000 and 1200 give "-cd-". At 1501 the second press is 501 ms after the first and counts as a
  // new one, so its release gives a plain click. The last place inside is 99 of a width of 100, so
  // a release at kWidth is already outside.
  const Case cases[] = {
      {"a press and a release inside", {press(1000, 10, 10), release(12, 10)}, "-c"},
      {"released outside", {press(1000, 10, 10), release(kWidth, 10)}, "--"},
      {"released above", {press(1000, 10, 10), release(10, -1)}, "--"},
      {"pressed outside, released inside", {press(1000, -1, 10), release(10, 10)}, "--"},
      {"released at the last pixel", {press(1000, 0, 0), release(kWidth - 1, kHeight - 1)}, "-c"},
      {"a double-click",
       {press(1000, 10, 10), release(10, 10), press(1200, 10, 10), release(10, 10)},
       "-cd-"},
      {"a second press too late",
       {press(1000, 10, 10), release(10, 10), press(1501, 10, 10), release(10, 10)},
       "-c-c"},
      {"a second press too far",
       {press(1000, 10, 10), release(10, 10), press(1200, 15, 10), release(15, 10)},
       "-c-c"},
      {"a third quick press starts anew",
       {press(1000, 10, 10), release(10, 10), press(1100, 10, 10), release(10, 10),
        press(1200, 10, 10), release(10, 10)},
       "-cd--c"},
      {"a double-click whose first release was outside",
       {press(1000, 10, 10), release(kWidth + 5, 10), press(1200, 10, 10), release(10, 10)},
       "--d-"},
      {"a press and release after a double-click",
       {press(1000, 10, 10), release(10, 10), press(1100, 10, 10), release(10, 10),
        press(3000, 10, 10), release(10, 10)},
       "-cd--c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.actions), c.given) << c.what;
  }
}

}  // namespace
}  // namespace morvane::platform

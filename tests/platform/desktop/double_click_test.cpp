// Double-clicks from press times and places, as both Linux windows count them.
#include "platform/desktop/double_click.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvane::platform {
namespace {

TEST(DoubleClickTimer, SecondPressSoonAndNearIsADoubleClick) {
  struct Press {
    std::uint32_t timeMs;
    int x;
    int y;
    bool second;
  };
  struct Case {
    const char* what;
    std::vector<Press> presses;
  };
  // 500 ms and 4 pixels along each axis still make a pair; 501 ms or 5 pixels do not. A press that
  // fails becomes the first of a new pair: after 1501, the one at 1700 is only 199 ms later and
  // counts. Across the wrap, 0x10 minus 0xFFFFFF00 is 272 ms in unsigned 32-bit arithmetic.
  const Case cases[] = {
      {"quick pair", {{1000, 10, 10, false}, {1200, 10, 10, true}}},
      {"at the limit", {{1000, 10, 10, false}, {1500, 14, 6, true}}},
      {"too slow", {{1000, 10, 10, false}, {1501, 10, 10, false}, {1700, 10, 10, true}}},
      {"too far", {{1000, 10, 10, false}, {1100, 15, 10, false}, {1200, 15, 10, true}}},
      {"a third press starts anew",
       {{1000, 10, 10, false}, {1100, 10, 10, true}, {1200, 10, 10, false}, {1300, 10, 10, true}}},
      {"across the timestamp's wrap", {{0xFFFFFF00u, 5, 5, false}, {0x00000010u, 5, 5, true}}},
  };
  for (const Case& c : cases) {
    // Each answer depends on the presses before it, so a case gets its own timer.
    DoubleClickTimer timer;
    for (std::size_t i = 0; i < c.presses.size(); ++i) {
      const Press& p = c.presses[i];
      EXPECT_EQ(timer.isSecondPress(p.timeMs, p.x, p.y), p.second) << c.what << ", press " << i;
    }
  }
}

}  // namespace
}  // namespace morvane::platform

/*
 * Picks a window's monitor in one pass, keeping the best so far. Each pair of rectangles is split
 * into spans along x and y: the overlaps multiply to the area shown, and the gaps give a squared
 * distance that decides only while no monitor shows any of the window.
 */
#include "platform/desktop/monitor_under_window.h"

#include <algorithm>
#include <cstdint>

namespace morvane::platform {
namespace {

// The length of [from, from + length) that [otherFrom, otherFrom + otherLength) covers.
std::int64_t overlap(int from, int length, int otherFrom, int otherLength) {
  const std::int64_t start = std::max<std::int64_t>(from, otherFrom);
  // The ends are summed in 64 bits, as from + length could overflow an int.
  const std::int64_t end = std::min<std::int64_t>(std::int64_t{from} + length,
                                                  std::int64_t{otherFrom} + otherLength);
  // Spans that miss each other give a negative length; unclamped, two of them would multiply to a
  // positive area.
  return std::max<std::int64_t>(0, end - start);
}

// How far apart the two spans lie along one axis: 0 when they touch or overlap.
std::int64_t gap(int from, int length, int otherFrom, int otherLength) {
  return std::max<std::int64_t>({0, std::int64_t{otherFrom} - (std::int64_t{from} + length),
                                 std::int64_t{from} - (std::int64_t{otherFrom} + otherLength)});
}

}  // namespace

const Monitor* monitorUnder(std::span<const Monitor> monitors, const ScreenArea& window) {
  const Monitor* chosen = nullptr;
  std::int64_t largestShown = 0;
  std::int64_t nearest = 0;
  for (const Monitor& monitor : monitors) {
    const ScreenArea& area = monitor.area;
    const std::int64_t shown = overlap(window.x, window.width, area.x, area.width) *
                               overlap(window.y, window.height, area.y, area.height);
    const std::int64_t dx = gap(window.x, window.width, area.x, area.width);
    const std::int64_t dy = gap(window.y, window.height, area.y, area.height);
    const std::int64_t distance = dx * dx + dy * dy;
    // Strict comparisons keep the earlier monitor on a tie. A window 100 wide at x 1900 shows 20
    // columns on a monitor ending at 1920 and 80 on its right neighbour, which wins.
    if (chosen == nullptr || shown > largestShown ||
        (shown == 0 && largestShown == 0 && distance < nearest)) {
      chosen = &monitor;
      largestShown = shown;
      nearest = distance;
    }
  }
  return chosen;
}

}  // namespace morvane::platform

#include "support/wayland_debug_log.h"

#include <gtest/gtest.h>

namespace morvane::testing {
namespace {

using Time = WindowSurfaceLog::Time;

// A client's log as libwayland prints it: two outputs, the window's surface (wl_surface@3) and
// a cursor's (wl_surface@4), callbacks of both kinds, and the time wrapping past 2^32 ms.
constexpr const char* kSaid = R"([4294967000.000] wl_output@8.mode(1, 1280, 1024, 60000)
[4294967000.100] wl_output@9.mode(0, 640, 480, 30000)
[4294967000.200] wl_output@9.mode(1, 1280, 1024, 144000)
[4294967001.000]  -> wl_compositor@5.create_surface(new id wl_surface@4)
[4294967001.100]  -> wl_compositor@5.create_surface(new id wl_surface@3)
[4294967001.200]  -> xdg_wm_base@10.get_xdg_surface(new id xdg_surface@11, wl_surface@3)
[4294967002.000]  -> wl_surface@4.attach(wl_buffer@20, 0, 0)
[4294967002.100]  -> wl_surface@4.frame(new id wl_callback@21)
[4294967003.000]  -> wl_surface@3.attach(wl_buffer@16, 0, 0)
[4294967003.100]  -> wl_surface@3.frame(new id wl_callback@17)
[4294967003.200]  -> wl_surface@3.commit()
[4294967004.000] wl_surface@3.enter(wl_output@8)
[4294967005.000] wl_callback@21.done(10)
[4294967006.000] wl_callback@17.done(11)
[4294967006.500] wl_callback@17.done(12)
[4294967007.000] wl_keyboard@12.enter(15, wl_surface@3, array[0])
[4294967007.100] wl_pointer@14.enter(17, wl_surface@3, 1.00000000, 1.00000000)
[4294967007.200] wl_pointer@14.frame()
[   10.000]  -> wl_surface@3.attach(wl_buffer@15, 0, 0)
[   10.100]  -> wl_surface@3.frame(new id wl_callback@17)
[   11.000] wl_output@9.mode(1, 1280, 1024, 120000)
[   12.000] wl_surface@3.leave(wl_output@8)
[   12.100] wl_surface@3.enter(wl_output@9)
[   13.000] wl_pointer@14.motion(99, 2.00000000, 3.00000000)
[   14.000] wl_output@9.mode(1, 1280, 1024, 75000)
[   15.000] wl_callback@17.done(13)
morvane: a line of the program's own
)";

constexpr double kWrapped = 4294967296.0;

TEST(WaylandDebugLog, ReadsTheWindowSurfacesPicturesAndTheRateOfTheOutputItIsOn) {
  const WindowSurfaceLog log = readWindowSurfaceLog(kSaid);
  EXPECT_EQ(log.pictures, (std::vector<Time>{Time(4294967003.0), Time(kWrapped + 10.0)}));
  // The cursor's callback and a second answer to a callback answered already are not the window's.
  EXPECT_EQ(log.picturesShown, (std::vector<Time>{Time(4294967006.0), Time(kWrapped + 15.0)}));
  ASSERT_EQ(log.refreshRates.size(), 3u);
  EXPECT_EQ(log.refreshRates[0].from, Time(4294967004.0));
  EXPECT_EQ(log.refreshRates[0].milliHertz, 60000);
  // Output 9's mode changed before the surface entered it, then again while it was on it.
  EXPECT_EQ(log.refreshRates[1].from, Time(kWrapped + 12.1));
  EXPECT_EQ(log.refreshRates[1].milliHertz, 120000);
  EXPECT_EQ(log.refreshRates[2].from, Time(kWrapped + 14.0));
  EXPECT_EQ(log.refreshRates[2].milliHertz, 75000);
  EXPECT_EQ(log.pointerMoves, (std::vector<Time>{Time(4294967007.1), Time(kWrapped + 13.0)}));
}

TEST(WaylandDebugLog, WithoutAWindowSurfaceReadsNothing) {
  const WindowSurfaceLog log =
      readWindowSurfaceLog("[   10.000]  -> wl_surface@3.attach(wl_buffer@15, 0, 0)\n");
  EXPECT_TRUE(log.pictures.empty());
  EXPECT_TRUE(log.refreshRates.empty());
}

}  // namespace
}  // namespace morvane::testing

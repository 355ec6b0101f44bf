// The program on a Wayland desktop: natively, as a Wayland client of headless sway (which draws
// the decorations) and of headless weston (which leaves them to libdecor); and through XWayland
// when told to speak X11.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <thread>

#include "program_under_test.h"
#include "support/frame_watch.h"
#include "support/screen_drawings.h"
#include "support/sway_session.h"
#include "support/time_scale.h"
#include "support/wayland_debug_log.h"
#include "support/weston_session.h"
#include "viewer.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

TEST(WaylandWindow, ShowsTheWindowWithItsCaptionAndSizeAndPlaysFrameZeroThenOne) {
  std::unique_ptr<SwaySession> sway;
  try {
    sway = std::make_unique<SwaySession>();
  } catch (const SwayStartError& error) {
    GTEST_SKIP() << "no Wayland compositor to test with: " << error.what();
  }
  const FrameMatcher& frames = Viewer::frames();
  ChildProcess program(programUnderTest(), {}, sway->clientEnvironment());
  const auto window = sway->findWindow("morvane", 20s);
  ASSERT_TRUE(window.has_value()) << "no window of app id morvane; the program said: "
                                  << program.capturedStderr();
  EXPECT_EQ(window->title, kCaption);
  EXPECT_EQ(window->area.width, 1018);
  EXPECT_EQ(window->area.height, 736);
  // Equal least and greatest sizes: sway floats the window rather than tiling it.
  EXPECT_TRUE(window->floating);

  FrameWatch watch([&] { return sway->grab(window->area); }, [](int, int) {}, frames, kExactMatch);
  // Frame 0 stays up a display refresh, too short for every grab to catch it: what is seen
  // first is frame 0 or 1, and frame 1 then stays five seconds.
  const int first = watch.frameShown();
  EXPECT_TRUE(first == 0 || first == 1) << "first seen: frame " << first;
  if (first == 0) {
    EXPECT_EQ(watch.waitForFrameOtherThan(0, 8s), 1);
  }
  EXPECT_EQ(watch.waitForFrameOtherThan(1, 8s), 2);
  EXPECT_FALSE(program.waitForExit(0ms).has_value()) << program.capturedStderr();
}

using LogTime = WindowSurfaceLog::Time;

// The shortest time that `intervals` consecutive intervals between `times` take, of those that
// begin at `times[first]` or later; nullopt if there are not that many.
std::optional<LogTime> shortestRun(const std::vector<LogTime>& times, std::size_t first,
                                   std::size_t intervals) {
  std::optional<LogTime> shortest;
  for (std::size_t i = first; i + intervals < times.size(); ++i) {
    const LogTime run = times[i + intervals] - times[i];
    shortest = shortest ? std::min(*shortest, run) : run;
  }
  return shortest;
}

// What the window entered and when the pointer last moved, after `from`, for a failure.
std::string describe(const WindowSurfaceLog& log, LogTime from) {
  std::ostringstream out;
  out << "after " << from.count() << " ms: entered";
  for (const auto& output : log.outputsEntered) {
    if (output.at >= from) {
      out << " " << output.refreshMilliHertz << " mHz at " << output.at.count() << " ms,";
    }
  }
  out << " the pointer last moved at "
      << (log.pointerMoves.empty() ? -1.0 : log.pointerMoves.back().count()) << " ms";
  return out.str();
}

// The first of `times` at or after `from`.
std::size_t firstFrom(const std::vector<LogTime>& times, LogTime from) {
  return static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), from) -
                                  times.begin());
}

// At the fastest pace the program puts a picture each pass, each pass a refresh of the output the
// window is on after the one before, and the window follows it from output to output. Both rates
// are ones the headless backend keeps: its frame callbacks come 60 and 144 times a second there.
//
// The program's own protocol log tells when it put each picture and when the compositor answered
// each picture's frame callback, on the program's clock, however late the test reads it. A pass
// may come late on a busy machine, but the next turn is still a refresh after the late one's, so
// a run of pictures is at least that many refreshes long, less the first one's lateness: the
// pace is bounded from above by one long run, with room for that lateness. It is bounded from
// below by the shortest run of pictures shown, which calm moments of a busy machine give.
TEST(WaylandWindow, AtTheFastestPaceFollowsTheRefreshOfEachOutputTheWindowIsMovedTo) {
  std::unique_ptr<SwaySession> sway;
  try {
    sway = std::make_unique<SwaySession>();
  } catch (const SwayStartError& error) {
    GTEST_SKIP() << "no Wayland compositor to test with: " << error.what();
  }
  constexpr int kSlowRate = 60;
  constexpr int kFastRate = 144;
  const std::string slowOutput = SwaySession::kFirstOutput;
  sway->setRefreshRate(slowOutput, kSlowRate);
  const std::string fastOutput = sway->addOutput(kFastRate);
  auto environment = sway->clientEnvironment();
  environment["MORVANE_WINDOW_SYSTEM"] = "";
  environment["WAYLAND_DEBUG"] = "client";
  ChildProcess program(programUnderTest(), {}, environment);
  const auto said = [&] { return readWindowSurfaceLog(program.capturedStderr()); };
  const auto window = sway->findWindow("morvane", 20s);
  ASSERT_TRUE(window.has_value()) << "no window of app id morvane";

  // Start-up sets its pace after its first pass: the pointer goes to the picture's top-left
  // corner once the second picture is up, and the fastest pace begins when that pause ends.
  const auto upBy = std::chrono::steady_clock::now() + scaledTimeout(20s);
  while (said().pictures.size() < 2) {
    ASSERT_LT(std::chrono::steady_clock::now(), upBy) << "the loop never started";
    ASSERT_FALSE(program.waitForExit(100ms).has_value())
        << program.capturedStderr().substr(0, 4000);
  }

  // Pictures counted after the window entered the leg's output and the pointer came to rest on
  // the corner there, from the first that comes quickly after the one before, once this many
  // more have gone by: a move is taken in the event pass that ends a pause, and the turn that
  // pass set up still keeps the refresh before.
  constexpr std::size_t kSettling = 3;
  constexpr LogTime kQuickly{1000};
  // The long run for the upper bound: 3 s at 60 Hz. The short runs for the lower bound: 0.6 s.
  constexpr std::size_t kLongRun = 180;
  constexpr std::size_t kShortRun = 36;
  constexpr double kAbove = 1.25;
  constexpr double kBelow = 0.75;
  struct Leg {
    const std::string& output;
    int refreshRate;
  };
  LogTime legsEnd{0};
  int legs = 0;
  for (const Leg leg : {Leg{slowOutput, kSlowRate}, Leg{fastOutput, kFastRate},
                        Leg{slowOutput, kSlowRate}, Leg{fastOutput, kFastRate}}) {
    SCOPED_TRACE("on " + leg.output + " at " + std::to_string(leg.refreshRate) + " Hz");
    sway->message({"[app_id=morvane]", "move", "to", "output", leg.output});
    const auto there = sway->findWindow("morvane", 20s);
    ASSERT_TRUE(there.has_value()) << "the window was lost";
    // sway may put a floating window half a pixel off the grid: the pointer goes a pixel in from
    // the corner, where the pause is still one count.
    sway->movePointerTo(there->area.x + 1, there->area.y + 1);

    const auto patience = scaledTimeout(20s);
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    WindowSurfaceLog log;
    std::optional<std::size_t> counted;
    for (;;) {
      ASSERT_FALSE(program.waitForExit(200ms).has_value())
          << program.capturedStderr().substr(0, 4000);
      const bool patient = std::chrono::steady_clock::now() < giveUp;
      log = said();
      // The window is on the leg's output from its last entering of one after the leg before.
      std::optional<LogTime> entered;
      for (const auto& output : log.outputsEntered) {
        if (output.at >= legsEnd) {
          entered = output.refreshMilliHertz == leg.refreshRate * 1000
                        ? std::optional<LogTime>(output.at)
                        : std::nullopt;
        }
      }
      if (!entered || log.pointerMoves.empty() || log.pointerMoves.back() < *entered) {
        ASSERT_TRUE(patient) << "the window did not enter the output, or the pointer not reach it "
                             << describe(log, legsEnd);
        continue;
      }
      std::size_t quick = firstFrom(log.pictures, log.pointerMoves.back());
      while (quick < log.pictures.size() &&
             (quick == 0 || log.pictures[quick] - log.pictures[quick - 1] > kQuickly)) {
        ++quick;
      }
      if (log.pictures.size() < quick + kSettling + kLongRun + 1) {
        ASSERT_TRUE(patient) << "the animation stopped or never took the fastest pace: "
                             << log.pictures.size() << " pictures";
        continue;
      }
      counted = quick + kSettling;
      const auto shown = shortestRun(
          log.picturesShown, firstFrom(log.picturesShown, log.pictures[*counted]), kShortRun);
      if ((shown && *shown * leg.refreshRate * kBelow <= LogTime(kShortRun * 1000.0)) || !patient) {
        break;
      }
    }
    const LogTime longRun = log.pictures[*counted + kLongRun] - log.pictures[*counted];
    EXPECT_GE(longRun * leg.refreshRate * kAbove, LogTime(kLongRun * 1000.0))
        << kLongRun << " pictures put in " << longRun.count() << " ms: faster than "
        << kAbove * leg.refreshRate << " a second";
    const auto shown = shortestRun(log.picturesShown,
                                   firstFrom(log.picturesShown, log.pictures[*counted]), kShortRun);
    ASSERT_TRUE(shown.has_value()) << "the compositor showed too few pictures";
    EXPECT_LE(*shown * leg.refreshRate * kBelow, LogTime(kShortRun * 1000.0))
        << "in " << patience.count() / 1000 << " s the " << kShortRun
        << " pictures shown fastest took " << shown->count() << " ms: never faster than "
        << kBelow * leg.refreshRate << " a second";
    const std::string named =
        "leg" + std::to_string(++legs) + "_" + std::to_string(leg.refreshRate) + "hz";
    RecordProperty(named + "_pictures_a_second",
                   std::to_string(kLongRun * 1000.0 / longRun.count()));
    RecordProperty(named + "_fastest_shown_a_second",
                   std::to_string(kShortRun * 1000.0 / shown->count()));
    legsEnd = log.pictures.back();
  }
}

TEST(WaylandWindow, WithoutServerSideDecorationsLibdecorDrawsThem) {
  std::unique_ptr<WestonSession> weston;
  try {
    weston = std::make_unique<WestonSession>();
  } catch (const WestonStartError& error) {
    GTEST_SKIP() << "no weston to test with: " << error.what();
  }
  auto environment = weston->waylandClientEnvironment();
  // The protocol's messages, which show what the program and libdecor ask of weston.
  environment["WAYLAND_DEBUG"] = "client";
  ChildProcess program(programUnderTest(), {}, environment);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  std::string said;
  // The first frame callback of the window's surface answered: the window is on screen with
  // its picture.
  const std::regex frameRequested(R"(wl_surface@\d+\.frame\(new id wl_callback@(\d+)\))");
  for (;;) {
    said = program.capturedStderr();
    std::smatch request;
    if (std::regex_search(said, request, frameRequested) &&
        said.find("wl_callback@" + request[1].str() + ".done(", request.position(0)) !=
            std::string::npos) {
      break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << "the window was never shown; weston logged:\n"
        << weston->log() << "\nthe program said:\n"
        << said.substr(0, 4000);
    ASSERT_FALSE(program.waitForExit(50ms).has_value()) << said.substr(0, 4000);
  }
  EXPECT_EQ(said.find("zxdg_decoration_manager_v1"), std::string::npos)
      << "weston offers no server-side decorations";
  EXPECT_NE(said.find("xdg_toplevel@"), std::string::npos) << "no toplevel";
  // libdecor's frame: title bar and borders as subsurfaces of the window, each with a buffer.
  EXPECT_NE(said.find("wl_subcompositor@"), std::string::npos) << "libdecor drew nothing";
  EXPECT_NE(said.find(".get_subsurface("), std::string::npos) << "libdecor drew nothing";
  EXPECT_FALSE(program.waitForExit(0ms).has_value());
}

// XWayland keeps each window's pixels off the screen for the compositor, and
// reading them from the window itself gives what the window drew.
TEST(XWaylandWindow, ShowsTheWindowWithItsCaptionAndSizeAndPlaysFrameZeroThenOne) {
  WestonSession weston;
  X11Display display(weston.display());
  ScreenDrawings drawings(display, ScreenDrawings::Where::inEachNewWindow);
  const FrameMatcher& frames = Viewer::frames();
  auto environment = weston.waylandClientEnvironment();
  environment["DISPLAY"] = weston.display();
  environment["MORVANE_WINDOW_SYSTEM"] = "x11";
  ChildProcess program(programUnderTest(), {}, environment);
  drawings.stopWhileReading(program.pid());

  const auto first = drawings.firstFrame(kCaption, frames, kExactMatch, 20s);
  ASSERT_TRUE(first.has_value()) << "no frame was ever drawn; the program said: "
                                 << program.capturedStderr() << "weston logged:\n"
                                 << weston.log();
  EXPECT_EQ(first->index, 0) << "the program said: " << program.capturedStderr();

  const auto window = display.findWindowByTitle(kCaption, 10s);
  ASSERT_TRUE(window.has_value()) << "no window titled with the caption";
  EXPECT_EQ(display.clientSize(*window), (WindowSize{1018, 736}));

  FrameWatch watch(display, *window, frames, kExactMatch);
  EXPECT_EQ(watch.waitForFrameOtherThan(0, 8s), 1);
  EXPECT_FALSE(program.waitForExit(0ms).has_value()) << program.capturedStderr();
}

}  // namespace
}  // namespace morvane::testing

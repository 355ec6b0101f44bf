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

// The rates of the window's output and when the pointer last moved, after `from`, for a failure.
std::string describe(const WindowSurfaceLog& log, LogTime from) {
  std::ostringstream out;
  out << "after " << from.count() << " ms the rate was";
  for (const auto& rate : log.refreshRates) {
    if (rate.from >= from) {
      out << " " << rate.milliHertz << " mHz from " << rate.from.count() << " ms,";
    }
  }
  out << " the pointer last moved at "
      << (log.pointerMoves.empty() ? -1.0 : log.pointerMoves.back().count()) << " ms";
  return out.str();
}

double perSecond(std::size_t intervals, LogTime run) {
  return static_cast<double>(intervals) * 1000 / run.count();
}

// The first of `times` at or after `from`.
std::size_t firstFrom(const std::vector<LogTime>& times, LogTime from) {
  return static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), from) -
                                  times.begin());
}

// At the fastest pace the program puts a picture each pass, each pass a refresh of the output the
// window is on after the one before: the pace follows the window from output to output, and the
// output's mode when it changes under the window. Both rates are ones the headless backend keeps:
// its frame callbacks come 60 and 144 times a second there.
//
// The program's own protocol log tells when it put each picture and when the compositor answered
// each picture's frame callback, on the program's clock, however late the test reads it. A pass
// may come late on a busy machine, but the next turn is still a refresh after the late one's, so
// a run of pictures is at least that many refreshes long, less the first one's lateness: the
// pace is bounded from above by one long run, with room for that lateness. It is bounded from
// below by the shortest run of pictures shown, which calm moments of a busy machine give.
TEST(WaylandWindow, AtTheFastestPaceKeepsTheRefreshOfTheOutputItIsOnThroughMovesAndModeChanges) {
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

  // Start-up sets its pace after its first pass, over any move before: the first leg puts the
  // pointer on the picture's top-left corner once the second picture is up, and the fastest pace
  // begins when that pause ends.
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
  // The long run for the upper bound lasts three seconds at the pace expected, which leaves its
  // first picture more than half a second to be late. The short runs for the lower bound: 36
  // refreshes, 0.6 s at 60 Hz.
  constexpr std::size_t kLongRunSeconds = 3;
  constexpr std::size_t kShortRun = 36;
  constexpr double kAbove = 1.25;
  constexpr double kBelow = 0.75;
  struct Leg {
    const std::string& output;
    int refreshRate;
    // Whether the output's mode changes under the window, rather than the window moving to it.
    bool byModeChange = false;
  };
  LogTime legsEnd{0};
  int legs = 0;
  for (const Leg leg :
       {Leg{slowOutput, kSlowRate}, Leg{fastOutput, kFastRate}, Leg{slowOutput, kSlowRate},
        Leg{fastOutput, kFastRate}, Leg{fastOutput, kSlowRate, true}}) {
    SCOPED_TRACE("on " + leg.output + " at " + std::to_string(leg.refreshRate) + " Hz" +
                 (leg.byModeChange ? ", its mode changed" : ""));
    const std::size_t longRun = kLongRunSeconds * static_cast<std::size_t>(leg.refreshRate);
    if (leg.byModeChange) {
      sway->setRefreshRate(leg.output, leg.refreshRate);
    } else {
      sway->message({"[app_id=morvane]", "move", "to", "output", leg.output});
      const auto there = sway->findWindow("morvane", 20s);
      ASSERT_TRUE(there.has_value()) << "the window was lost";
      // sway may put a floating window half a pixel off the grid: the pointer goes a pixel in
      // from the corner, where the pause is still one count.
      sway->movePointerTo(there->area.x + 1, there->area.y + 1);
    }

    const auto patience = scaledTimeout(20s);
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    WindowSurfaceLog log;
    std::optional<std::size_t> counted;
    for (;;) {
      ASSERT_FALSE(program.waitForExit(200ms).has_value())
          << program.capturedStderr().substr(0, 4000);
      const bool patient = std::chrono::steady_clock::now() < giveUp;
      log = said();
      // The window's output has the leg's rate from the last change of rate after the leg before.
      std::optional<LogTime> changed;
      for (const auto& rate : log.refreshRates) {
        if (rate.from >= legsEnd) {
          changed = rate.milliHertz == leg.refreshRate * 1000 ? std::optional<LogTime>(rate.from)
                                                              : std::nullopt;
        }
      }
      const bool pointerThere = leg.byModeChange || (changed && !log.pointerMoves.empty() &&
                                                     log.pointerMoves.back() >= *changed);
      if (!changed || !pointerThere) {
        ASSERT_TRUE(patient) << "the window's output did not take the rate, or the pointer did "
                                "not reach the window "
                             << describe(log, legsEnd);
        continue;
      }
      const LogTime from = leg.byModeChange ? *changed : log.pointerMoves.back();
      std::size_t quick = firstFrom(log.pictures, from);
      while (quick < log.pictures.size() &&
             (quick == 0 || log.pictures[quick] - log.pictures[quick - 1] > kQuickly)) {
        ++quick;
      }
      if (log.pictures.size() < quick + kSettling + longRun + 1) {
        ASSERT_TRUE(patient) << "the animation stopped or never took the fastest pace: "
                             << log.pictures.size() << " pictures";
        continue;
      }
      counted = quick + kSettling;
      const auto shown = shortestRun(
          log.picturesShown, firstFrom(log.picturesShown, log.pictures[*counted]), kShortRun);
      if ((shown && perSecond(kShortRun, *shown) >= kBelow * leg.refreshRate) || !patient) {
        break;
      }
    }
    const double put =
        perSecond(longRun, log.pictures[*counted + longRun] - log.pictures[*counted]);
    EXPECT_LE(put, kAbove * leg.refreshRate)
        << longRun + 1 << " pictures were put at " << put << " a second";
    const auto shown = shortestRun(log.picturesShown,
                                   firstFrom(log.picturesShown, log.pictures[*counted]), kShortRun);
    ASSERT_TRUE(shown.has_value()) << "the compositor showed too few pictures";
    const double fastestShown = perSecond(kShortRun, *shown);
    EXPECT_GE(fastestShown, kBelow * leg.refreshRate)
        << "in " << patience.count() / 1000 << " s no " << kShortRun + 1
        << " pictures were shown faster than " << fastestShown << " a second";
    const std::string named =
        "leg" + std::to_string(++legs) + "_" + std::to_string(leg.refreshRate) + "hz";
    RecordProperty(named + "_pictures_a_second", std::to_string(put));
    RecordProperty(named + "_fastest_shown_a_second", std::to_string(fastestShown));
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

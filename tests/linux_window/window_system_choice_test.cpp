// Which window system the Linux program opens its window on: Wayland when WAYLAND_DISPLAY names a
// compositor that answers, X11 through DISPLAY otherwise, and either alone when
// MORVANE_WINDOW_SYSTEM asks; one line and status 1 when there is none.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "program_under_test.h"
#include "support/child_process.h"
#include "support/sway_session.h"
#include "support/xvfb_server.h"
#include "viewer.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

// The program with `unset` removed from its environment and `set` added.
ChildProcess startProgram(const std::vector<std::string>& unset,
                          const std::map<std::string, std::string>& set) {
  // Starts the program through env, which takes a "-u NAME" pair for each variable to remove, then
  // the command. env sees the variables of `set` too, so a name given in both ends up removed. It
  // replaces itself with the program, whose exit status and stderr are therefore the ones the
  // tests read.
  std::vector<std::string> args;
  for (const std::string& name : unset) {
    args.insert(args.end(), {"-u", name});
  }
  args.push_back(programUnderTest());
  return ChildProcess("env", args, set);
}

// The whole of stderr is compared, so a second line or a missing newline fails as well. The ASSERT
// leaves only this function, before an empty status could be dereferenced.
void expectEndsWithOneLine(ChildProcess& program, const std::string& line) {
  const auto status = program.waitForExit(20s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(status->code, 1) << status->describe();
  EXPECT_EQ(program.capturedStderr(), line + "\n");
}

TEST(WindowSystemChoice, WithoutEitherEndsWithOneLineAndStatusOne) {
  struct Case {
    const char* what;
    std::vector<std::string> unset;
    std::map<std::string, std::string> set;
    std::string line;
  };
  // Where one system is asked for, the other's variable is set all the same: the error shows that
  // the program does not fall back on it. In the last case nothing is unset, and the escape
  // character 0x1b has to come out as "?" in the message.
  const Case cases[] = {
      {"neither set",
       {"DISPLAY", "WAYLAND_DISPLAY", "MORVANE_WINDOW_SYSTEM"},
       {},
       "morvane: no window system: neither WAYLAND_DISPLAY nor DISPLAY is set"},
      {"a compositor that does not answer",
       {"DISPLAY", "MORVANE_WINDOW_SYSTEM"},
       {{"WAYLAND_DISPLAY", "wayland-morvane-none"}, {"XDG_RUNTIME_DIR", "/tmp"}},
       "morvane: cannot connect to the Wayland compositor \"wayland-morvane-none\": No such file "
       "or directory, and DISPLAY is not set"},
      {"Wayland asked for, none named",
       {"WAYLAND_DISPLAY"},
       {{"MORVANE_WINDOW_SYSTEM", "wayland"}, {"DISPLAY", ":4093"}},
       "morvane: no Wayland compositor: WAYLAND_DISPLAY is not set"},
      {"X11 asked for, none named",
       {"DISPLAY"},
       {{"MORVANE_WINDOW_SYSTEM", "x11"}, {"WAYLAND_DISPLAY", "wayland-morvane-none"}},
       "morvane: no display: DISPLAY is not set"},
      {"a window system the program does not know",
       {},
       {{"MORVANE_WINDOW_SYSTEM", "mir\x1b"}},
       "morvane: MORVANE_WINDOW_SYSTEM is \"mir?\": it takes \"wayland\" or \"x11\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess program = startProgram(c.unset, c.set);
    expectEndsWithOneLine(program, c.line);
  }
}

TEST(WindowSystemChoice, ACompositorThatDoesNotAnswerLeavesX11) {
  // The X server and the test's own connection to it come first, so that the program finds a
  // display to turn to.
  XvfbServer xvfb;
  X11Display display(xvfb.display());
  ChildProcess program =
      startProgram({"MORVANE_WINDOW_SYSTEM"},
                   {{"DISPLAY", xvfb.display()}, {"WAYLAND_DISPLAY", "wayland-morvane-none"}});
  EXPECT_TRUE(display.findWindowByTitle(kCaption, 20s).has_value())
      << "no X11 window; the program said: " << program.capturedStderr();
}

TEST(WindowSystemChoice, ACompositorThatAnswersIsTakenBeforeX11UnlessX11IsAskedFor) {
  std::unique_ptr<SwaySession> sway;
  // Only a sway that cannot start skips the test; another exception still fails it.
  try {
    sway = std::make_unique<SwaySession>();
  } catch (const SwayStartError& error) {
    GTEST_SKIP() << "no Wayland compositor to test with: " << error.what();
  }
  XvfbServer xvfb;
  X11Display display(xvfb.display());
  auto environment = sway->clientEnvironment();
  environment["DISPLAY"] = xvfb.display();
  {
    // The scope ends this first program before the second starts, so the two runs do not overlap.
    // Both servers are offered here, and Wayland has to win.
    ChildProcess program = startProgram({"MORVANE_WINDOW_SYSTEM"}, environment);
    EXPECT_TRUE(sway->findWindow("morvane", 20s).has_value())
        << "no Wayland window; the program said: " << program.capturedStderr();
    // Looked at only after the Wayland search has returned: any earlier, an empty list might just
    // mean that the program had not opened its window yet.
    EXPECT_TRUE(display.viewableTopLevelWindows().empty()) << "a window on X11 as well";
  }
  environment["MORVANE_WINDOW_SYSTEM"] = "x11";
  // Both servers are still offered, so it is MORVANE_WINDOW_SYSTEM alone that moves the window to
  // X11.
  ChildProcess program("env", {programUnderTest()}, environment);
  EXPECT_TRUE(display.findWindowByTitle(kCaption, 20s).has_value())
      << "no X11 window; the program said: " << program.capturedStderr();
}

}  // namespace
}  // namespace morvane::testing

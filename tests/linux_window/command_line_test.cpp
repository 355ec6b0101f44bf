#include <gtest/gtest.h>

// Xlib after GoogleTest: its macros clash with GoogleTest's names.
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "program_under_test.h"
#include "viewer.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

struct PrintedReply {
  std::vector<std::string> arguments;
  std::string stdoutStart;  // the whole of stdout when `whole`
  bool whole;
};

// --version and --help print and exit without a window, so they work where there is no
// display at all: an empty DISPLAY, or one that names no server.
TEST(CommandLine, VersionAndHelpPrintOnStdoutWithoutADisplay) {
  const std::string versionLine = std::string("morvane ") + MORVANE_VERSION + "\n";
  const std::vector<PrintedReply> replies = {
      {{"--version"}, versionLine, true},
      {{"--help"}, "Usage: morvane [--help | --version]\n", false},
      {{"ignored", "--version", "--help"}, versionLine, true},
  };
  for (const char* display : {"", ":4093"}) {
    for (const auto& reply : replies) {
      const std::string what = reply.arguments.front() + " with DISPLAY=\"" + display + "\"";
      ChildProcess program(programUnderTest(), reply.arguments, {{"DISPLAY", display}});
      const auto status = program.waitForExit(20s);
      ASSERT_TRUE(status.has_value()) << what << " does not exit";
      EXPECT_EQ(status->code, 0) << what << ": " << status->describe();
      const std::string printed = program.capturedStdout();
      if (reply.whole) {
        EXPECT_EQ(printed, reply.stdoutStart) << what;
      } else {
        EXPECT_EQ(printed.rfind(reply.stdoutStart, 0), 0u) << what << ":\n" << printed;
      }
      EXPECT_EQ(program.capturedStderr(), "") << what;
    }
  }
}

TEST(CommandLine, OtherArgumentsAreIgnoredAndTheViewerOpens) {
  Viewer viewer({}, {"--verbose", "-h", "frame00.jpg"});
  // Plays forward at the start-up pace, as without arguments.
  const int shown = viewer.frameShown();
  const auto next = viewer.waitForFrameOtherThan(shown, 15s);
  ASSERT_TRUE(next.has_value()) << "the animation does not move";
  EXPECT_EQ(*next, (shown + 1) % 24);
  viewer.typeKey(XK_Escape);
  const auto status = viewer.waitForExit(20s);
  ASSERT_TRUE(status.has_value()) << "Esc does not end the program";
  EXPECT_EQ(status->code, 0) << status->describe();
  EXPECT_EQ(viewer.program().capturedStdout(), "");
}

}  // namespace
}  // namespace morvane::testing

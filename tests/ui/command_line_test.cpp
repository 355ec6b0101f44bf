/*
 * Pins the form of the version, which command lines get a text reply and what that reply holds. An
 * empty optional means no reply, the case in which the viewer opens.
 */
#include "ui/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace morvane::ui {
namespace {

const std::string kVersionLine = std::string("morvane ") + MORVANE_VERSION + "\n";

std::optional<std::string> replyTo(const std::vector<const char*>& commandLine) {
  return commandLineReply(commandLine);
}

TEST(CommandLine, VersionIsWrittenWithTwoDecimals) {
  // regex_match must cover the whole string, so 1.25 passes while 1.2 and 1.250 fail.
  EXPECT_TRUE(std::regex_match(MORVANE_VERSION, std::regex(R"([0-9]+\.[0-9]{2})")))
      << MORVANE_VERSION;
}

TEST(CommandLine, VersionAndHelpAreAnsweredWhereverTheyStand) {
  EXPECT_EQ(replyTo({"morvane", "--version"}), kVersionLine);
  EXPECT_EQ(replyTo({"morvane", "stray", "--version"}), kVersionLine);
  // With both options given, the earlier one decides; the reversed order further down yields the
  // help.
  EXPECT_EQ(replyTo({"morvane", "--version", "--help"}), kVersionLine);

  const auto help = replyTo({"morvane", "--help"});
  ASSERT_TRUE(help.has_value());
  // Searching backwards from position 0 can match only there, so this tests the prefix.
  EXPECT_EQ(help->rfind("Usage: morvane [--help | --version]\n", 0), 0u) << *help;
  EXPECT_EQ(replyTo({"morvane", "-x", "--help", "--version"}), help);
}

TEST(CommandLine, HelpListsEveryControl) {
  const std::string help = replyTo({"morvane", "--help"}).value();
  // Each command's keys by the names they have on a keyboard, one control a line.
  for (const char* control :
       {"\n  + or ,  ", "\n  -  ", "\n  Space, * or .  ", "\n  /  ", "\n  Esc  ", "\n  its place  ",
        "\n  a click  ", "\n  a double-click  "}) {
    // The newline and two spaces tie each entry to the start of a line, so a hyphen inside --help
    // cannot pass for the - key.
    EXPECT_NE(help.find(control), std::string::npos) << "no " << control << " in\n" << help;
  }
  std::size_t lineStart = 0;
  while (lineStart < help.size()) {
    const std::size_t lineEnd = help.find('\n', lineStart);
    // Has to end the test: npos + 1 wraps to 0, and the loop would start over for ever.
    ASSERT_NE(lineEnd, std::string::npos) << "the last line has no newline";
    EXPECT_LE(lineEnd - lineStart, 79u) << help.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
  }
}

TEST(CommandLine, EveryOtherArgumentOpensTheViewer) {
  const std::vector<std::vector<const char*>> ignored = {
      {},
      {"morvane"},
      {"morvane", "-h"},
      {"morvane", "-v"},
      {"morvane", "--Version"},
      {"morvane", "--version=1"},
      {"morvane", "--help-me"},
      {"morvane", "help"},
      {"morvane", ""},
      {"morvane", "frame00.jpg", "-", "--"},
      // Only arguments count, not the name the program was started by.
      {"--version"},
  };
  for (const auto& commandLine : ignored) {
    EXPECT_EQ(replyTo(commandLine), std::nullopt) << commandLine.size() << " words";
  }
}

}  // namespace
}  // namespace morvane::ui

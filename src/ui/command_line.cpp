/*
 * Builds the text that answers a command line, if it asks for one. commandLineReply scans the
 * arguments in order and returns at the first it knows; usage joins fixed passages with lines made
 * from kKeyHelp and kPointerHelp, so a new table entry shows up without a change here.
 */
#include "ui/command_line.h"

#include <string>
#include <string_view>

#include "ui/controls_help.h"
#include "ui/key_names.h"

namespace morvane::ui {
namespace {

// The build gives the project's version, e.g. "1.00".
constexpr std::string_view kVersion = MORVANE_VERSION;

constexpr std::string_view kIntroduction = R"(Usage: morvane [--help | --version]

Plays a looping animation of a single-cylinder engine in a window and lets
you run it forward or backward, stop it, step it and set its pace.
)";

// The line break right after the opening parenthesis makes the blank line above this section.
constexpr std::string_view kOptions = R"(
Options:
  --help            print this text and exit
  --version         print the version and exit
)";

// Where what a control does starts on its line.
constexpr std::size_t kDoesColumn = 20;

void addControlLine(std::string& text, std::string_view control, std::string_view does) {
  text += "  ";
  text += control;
  const std::size_t width = kDoesColumn - 2;
  // "a double-click" has 14 characters, so 4 spaces follow. At 18 or more the unsigned subtraction
  // would give zero or wrap, so one space is used and the description starts further right.
  text.append(control.size() < width ? width - control.size() : 1, ' ');
  text += does;
  text += '\n';
}

std::string usage() {
  std::string text(kIntroduction);
  text += "\nKeys:\n";
  for (const KeyHelp& help : kKeyHelp) {
    addControlLine(text, keyNamesInWords(help.characters), help.does);
  }
  text += "\nThe pointer over the picture:\n";
  for (const PointerHelp& help : kPointerHelp) {
    addControlLine(text, help.what, help.does);
  }
  text += kOptions;
  return text;
}

}  // namespace

std::optional<std::string> commandLineReply(std::span<const char* const> commandLine) {
  // A program may be started with no name at all (argc 0).
  const auto arguments = commandLine.empty() ? commandLine : commandLine.subspan(1);
  for (const std::string_view argument : arguments) {
    if (argument == "--version") {
      return "morvane " + std::string(kVersion) + "\n";
    }
    if (argument == "--help") {
      return usage();
    }
  }
  return std::nullopt;
}

}  // namespace morvane::ui

#include "ui/command_line.h"

#include <string_view>

namespace morvane::ui {
namespace {

// The build gives the project's version, e.g. "1.00".
constexpr std::string_view kVersion = MORVANE_VERSION;

constexpr std::string_view kUsage = R"(Usage: morvane [--help | --version]

Plays a looping animation of a single-cylinder engine in a window and lets
you run it forward or backward, stop it, step it and set its pace.

Keys:
  + or ,          run forward
  -               run backward
  Space, * or .   stop; when stopped, step one frame forward
  /               stop; when stopped, step one frame back
  Esc             quit

Pointer:
  speed mode      the pointer's place over the picture sets the pace: faster
                  towards the top-left corner, slower towards the bottom-right
  click           switch to scrub mode: moving the pointer down steps forward,
                  up steps back; click again to resume the run
  double-click    quit

Options:
  --help          print this text and exit
  --version       print the version and exit
)";

}  // namespace

std::optional<std::string> commandLineReply(std::span<const char* const> commandLine) {
  // A program may be started with no name at all (argc 0).
  const auto arguments = commandLine.empty() ? commandLine : commandLine.subspan(1);
  for (const std::string_view argument : arguments) {
    if (argument == "--version") {
      return "morvane " + std::string(kVersion) + "\n";
    }
    if (argument == "--help") {
      return std::string(kUsage);
    }
  }
  return std::nullopt;
}

}  // namespace morvane::ui

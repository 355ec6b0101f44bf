#pragma once

#include <optional>
#include <span>
#include <string>

namespace morvane::ui {

// The program takes no command line of its own. It answers only the two
// questions every desktop program answers, --version and --help, by printing
// instead of opening its window; the first of them on the line decides. Every
// other argument is ignored.
//
// Returns the text to print on stdout, or nothing when the viewer should open.
// `commandLine` is main's argv: the program's name, then the arguments.
std::optional<std::string> commandLineReply(std::span<const char* const> commandLine);

}  // namespace morvane::ui

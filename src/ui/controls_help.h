#pragma once

#include <array>
#include <string_view>

#include "input/keyboard.h"

namespace morvane::ui {

// What the keys and the pointer do, in the words that --help, the web page and
// the manual page give them: the build writes these entries into the last two
// (src/shared_values/), so that they cannot tell different stories. The manual
// and the README say more, in prose of their own;
// tests/docs/controls_words_test.cmake holds the README's key table to these
// words. Each entry is one line of --help, short enough to fit beside its name.

struct KeyHelp {
  // The characters of the keys that give the command, the main one first.
  std::u16string_view characters;
  std::string_view does;
};

inline constexpr std::array kKeyHelp{
    KeyHelp{input::kRunForwardKeys, "run forward"},
    KeyHelp{input::kRunBackwardKeys, "run backward"},
    KeyHelp{input::kStopOrStepForwardKeys, "stop, or step forward when stopped"},
    KeyHelp{input::kStopOrStepBackKeys, "stop, or step back when stopped"},
    KeyHelp{input::kQuitKeys, "quit"},
};

struct PointerHelp {
  std::string_view what;
  std::string_view does;
};

inline constexpr std::array kPointerHelp{
    PointerHelp{"its place", "sets the pace, faster towards the top-left corner"},
    PointerHelp{"a click", "switches to scrubbing: up steps back, other moves forward"},
    PointerHelp{"a second click", "resumes the run"},
    PointerHelp{"a double-click", "quits"},
};

}  // namespace morvane::ui

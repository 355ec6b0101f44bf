// The program's pace rule, for the web tests and the browser benchmark: reads lines from standard
// input and answers each with one line, built from the program's own input handler and pacing
// rule, so that the page's tests expect what the program does without saying it again.
// - "at PX PY": the k the pointer at (PX, PY) in picture pixels, fractions kept, sets in speed
//   mode, and its pause in microseconds.
// - "pause K": the pause in microseconds that k = K gives.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "core/motion_state.h"
#include "core/pause.h"
#include "input/pointer.h"
#include "ui/picture_area.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (float px = 0, py = 0; what == "at" && words >> px >> py) {
      morvane::MotionState speedMode;
      const auto [x, y] = morvane::ui::toUserScale(px, py);
      morvane::input::Picture1_MouseMove(speedMode, x, y);
      std::printf("%.9g %lld\n", static_cast<double>(speedMode.k),
                  static_cast<long long>(morvane::pauseLength(speedMode.k).count()));
    } else if (float k = 0; what == "pause" && words >> k) {
      std::printf("%lld\n", static_cast<long long>(morvane::pauseLength(k).count()));
    } else {
      std::fprintf(stderr, "pause_rule: cannot read \"%s\"\n", line.c_str());
      return 1;
    }
    std::fflush(stdout);
  }
  return 0;
}

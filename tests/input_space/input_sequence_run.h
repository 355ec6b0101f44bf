// The real main window, main routine and input handlers, run on a window that
// takes its events from an input source and checks the motion state after
// every event and every stepping pass. Shared by the property test and the
// fuzzer, which differ only in where their events come from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/scripted_window.h"

namespace morvane::input_space {

using platform::PendingInput;

// Supplies the events of each event pass, in the order they arrive.
class InputSource {
 public:
  // Fills `events` (given empty) with the events of the next event pass, if
  // any; returns false once the input has run out, which ends the run.
  virtual bool nextPass(std::vector<PendingInput>& events) = 0;

 protected:
  ~InputSource() = default;
};

struct RunOutcome {
  long events = 0;          // events delivered to the handlers
  long steppingPasses = 0;  // passes of the main loop
  // Ended by Esc or a double-click, rather than by the input running out or by
  // the run's clock passing a century.
  bool quit = false;
  // The first unsound state found, or a quit that came from the wrong event or
  // did not come; described with the event that led to it.
  std::optional<std::string> fault;
};

// Runs the program from its first activation until the source runs out, an
// event quits, a check fails or the pauses have added up to a century.
RunOutcome runInputSequence(InputSource& source);

// Whether the event is one that ends the program (Esc, a double-click).
bool isQuit(const PendingInput& event);

std::string describe(const PendingInput& event);

}  // namespace morvane::input_space

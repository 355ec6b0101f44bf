#include "input_space/input_sequence_run.h"

#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <sstream>

#include "core/pause.h"
#include "input/keyboard.h"
#include "ui/main_window.h"

namespace morvane::input_space {
namespace {

// Ends a run at the first failed check, from wherever in the loop it was found.
struct Unsound {
  std::string what;
};

// Ends a run when the input has run out, or when it has lasted longer than any real one could.
struct RunEnded {};

// Passes of the longest pause (about 64 days) add up; no real run lasts a century.
constexpr auto kLongestRun = std::chrono::years(100);

std::string describe(const MotionState& s) {
  std::ostringstream text;
  text << "l = " << s.l << ", n = " << s.n << ", m = " << s.m << ", mm = " << s.mm
       << ", nm = " << s.nm << ", k = " << s.k << ", yyy = " << s.yyy << ", n1 = " << s.n1
       << ", mm1 = " << s.mm1 << ", m1 = " << s.m1;
  return text.str();
}

bool isMotionCode(int n) {
  using namespace motion_code;
  return n == stopped || n == running || n == runBackward || n == runForward ||
         n == stopOrStepBack || n == stopOrStepForward;
}

// What must hold whenever no handler and no stepping pass is running.
std::optional<std::string> brokenRule(const MotionState& s) {
  if (s.l < 0 || s.l >= kFrameCount) {
    return "l outside 0..23";
  }
  if ((s.m != 0 && s.m != 1) || (s.mm != 0 && s.mm != 1)) {
    return "m or mm neither 0 nor 1";
  }
  if (s.m == 1 && s.mm == 1) {
    return "m and mm both 1";
  }
  if (s.nm != 0 && s.nm != 1) {
    return "nm neither 0 nor 1";
  }
  if (!isMotionCode(s.n)) {
    return "n holds no motion code";
  }
  if (!std::isfinite(s.k)) {
    return "k is not finite";
  }
  if (pauseCounts(s.k) < 0 || pauseLength(s.k).count() < 0) {
    return "negative pause length";
  }
  return std::nullopt;
}

// The window the program runs on: events come from the source, pauses move a
// fake clock, and the state is checked after every event and every stepping pass.
class CheckingWindow final : public platform::Window {
 public:
  CheckingWindow(InputSource& source, RunOutcome& outcome)
      : source_(source), outcome_(outcome), mainWindow_(*this, clock_, holders_) {}

  void run() { activate(mainWindow_); }

  void activate(platform::EventHandlers& handlers) override { handlers.onActivated(); }

  // Frame 0 is shown once at start-up; every later show follows a stepping pass.
  void showPicture(const platform::EncodedPicture& picture) override {
    if (framesShown_++ > 0) {
      ++outcome_.steppingPasses;
    }
    const MotionState& s = state();
    checkState("after stepping pass " + std::to_string(outcome_.steppingPasses));
    if (s.n != motion_code::stopped && s.n != motion_code::running) {
      fail("n is neither 0 nor 1 after stepping pass " + std::to_string(outcome_.steppingPasses));
    }
    if (&picture != &holders_[static_cast<std::size_t>(s.l)]) {
      fail("the picture shown is not frame l");
    }
  }

  void processPendingEvents() override {
    pending_.clear();
    if (!source_.nextPass(pending_)) {
      throw RunEnded{};
    }
    for (const PendingInput& event : pending_) {
      current_ = &event;
      ++outcome_.events;
      deliver(mainWindow_, event);
      if (isQuit(event)) {
        fail("did not quit");
      }
      checkState("after it");
    }
    current_ = nullptr;
  }

  void pauseUntil(platform::Clock::TimePoint deadline) override {
    const auto wait = deadline - clock_.now();
    if (wait < platform::Clock::Duration::zero() || wait > pauseLength(state().k)) {
      fail("paused " + std::to_string(wait.count()) + " ns, outside 0 .. the pause length");
    }
    clock_.advance(wait);
    if (clock_.now().time_since_epoch() > kLongestRun) {
      throw RunEnded{};
    }
  }

  [[noreturn]] void quit() override {
    if (current_ == nullptr || !isQuit(*current_)) {
      fail("quit without Esc or a double-click");
    }
    outcome_.quit = true;
    throw platform::QuitRequested{};
  }

 private:
  const MotionState& state() const { return mainWindow_.state(); }

  void checkState(const std::string& when) {
    if (const auto rule = brokenRule(state())) {
      fail(*rule + " " + when);
    }
  }

  [[noreturn]] void fail(const std::string& what) {
    std::string text = what + "; " + describe(state());
    if (current_ != nullptr) {
      text += "; event " + std::to_string(outcome_.events) +
              " of the run: " + input_space::describe(*current_);
    }
    throw Unsound{text};
  }

  InputSource& source_;
  RunOutcome& outcome_;
  platform::FakeClock clock_;
  // Empty pictures: this window decodes none, it tells frames apart by address.
  const std::array<platform::EncodedPicture, kFrameCount> holders_{};
  ui::Morvane mainWindow_;
  std::vector<PendingInput> pending_;
  const PendingInput* current_ = nullptr;
  int framesShown_ = 0;
};

}  // namespace

bool isQuit(const PendingInput& event) {
  return event.kind == PendingInput::Kind::doubleClick ||
         (event.kind == PendingInput::Kind::keyPress && event.characterCode == input::kEscapeCode);
}

std::string describe(const PendingInput& event) {
  switch (event.kind) {
    case PendingInput::Kind::click:
      return "click";
    case PendingInput::Kind::doubleClick:
      return "double-click";
    case PendingInput::Kind::keyPress:
      return "key " + std::to_string(event.characterCode);
    case PendingInput::Kind::pointerMove:
      return "pointer move to " + std::to_string(event.x) + ", " + std::to_string(event.y);
  }
  return "unknown event";
}

RunOutcome runInputSequence(InputSource& source) {
  RunOutcome outcome;
  CheckingWindow window(source, outcome);
  try {
    window.run();
  } catch (const RunEnded&) {
  } catch (const platform::QuitRequested&) {
  } catch (const Unsound& fault) {
    outcome.fault = fault.what;
  } catch (const std::exception& error) {
    outcome.fault = error.what();
  }
  return outcome;
}

}  // namespace morvane::input_space

#pragma once

#include <map>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/pending_input.h"
#include "platform/window.h"

namespace morvane::platform {

// A clock that moves only when told to or when a scripted pause ends, so that
// pauses are measured exactly and tests never sleep.
class FakeClock final : public Clock {
 public:
  TimePoint now() const override { return now_; }
  void advance(Duration by) { now_ += by; }

 private:
  TimePoint now_{};
};

// Thrown by the event pass that follows the last one scripted, to end a run
// whose loop would otherwise go on for ever.
struct ScriptFinished {};

// A window for tests: delivers scripted events in chosen event passes (the
// first pass is number 1), records every picture shown, pauses by moving its
// clock to the deadline, and ends the run after a given number of passes.
class ScriptedWindow final : public Window {
 public:
  struct Shown {
    std::string_view name;
    int afterPass;  // the number of event passes made before it was shown
    Clock::TimePoint at;
  };

  ScriptedWindow(FakeClock& clock, int passesToRun) : clock_(clock), passesToRun_(passesToRun) {}

  void deliverInPass(int pass, PendingInput event) { script_[pass].push_back(event); }

  const std::vector<Shown>& shown() const { return shown_; }
  // Every picture prepared, with the number of event passes made before.
  const std::vector<Shown>& prepared() const { return prepared_; }
  int passesMade() const { return passesMade_; }
  // The pass in which quit was called, or 0 if it never was.
  int quitInPass() const { return quitInPass_; }

  void activate(EventHandlers& handlers) override;
  void showPicture(const EncodedPicture& picture) override;
  void preparePicture(const EncodedPicture& picture) override;
  void processPendingEvents() override;
  void pauseUntil(Clock::TimePoint deadline) override;
  [[noreturn]] void quit() override;

 private:
  FakeClock& clock_;
  int passesToRun_;
  std::map<int, std::vector<PendingInput>> script_;
  EventHandlers* handlers_ = nullptr;
  std::vector<Shown> shown_;
  std::vector<Shown> prepared_;
  int passesMade_ = 0;
  int quitInPass_ = 0;
};

}  // namespace morvane::platform

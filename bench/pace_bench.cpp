// The program's pace on the real clock: one pass of the main loop (step, show, pause and event
// pass) against a window that draws nothing, for several pause lengths k. Each benchmark
// iteration is one pass, so the real time per iteration is the pass period; the counter
// expected_ms holds the pause the pacing rule asks for, (floor(k) + 1) x 5 us.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <thread>

#include "core/main_routine.h"
#include "core/motion_state.h"
#include "core/pause.h"
#include "core/step.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace morvane {
namespace {

class WindowThatDrawsNothing final : public platform::Window {
 public:
  void activate(platform::EventHandlers&) override {}
  void showPicture(const platform::EncodedPicture&) override {}
  void processPendingEvents() override {}
  void pauseUntil(platform::Clock::TimePoint deadline) override {
    std::this_thread::sleep_until(deadline);
  }
  [[noreturn]] void quit() override { throw platform::QuitRequested{}; }
};

void PassPeriod(benchmark::State& benchmarkState) {
  const auto k = static_cast<float>(benchmarkState.range(0));
  const std::array<platform::EncodedPicture, kFrameCount> pictures{};
  WindowThatDrawsNothing window;
  const platform::SteadyClock clock;
  MotionState motion{.k = k, .n = motion_code::running};
  MainRoutine routine(window, clock, motion, pictures);
  // Passes are timed from the end of the previous pause; this one sets the first such end.
  routine.delay();
  for (auto _ : benchmarkState) {
    step(motion);
    window.showPicture(pictures[static_cast<size_t>(motion.l)]);
    routine.delay();
  }
  benchmarkState.counters["k"] = k;
  benchmarkState.counters["expected_ms"] =
      std::chrono::duration<double, std::milli>(pauseLength(k)).count();
}

// Enough passes per run that the timer's resolution is far below 2 % even at k = 1000 (5 ms).
BENCHMARK(PassPeriod)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->MinTime(2.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane

BENCHMARK_MAIN();

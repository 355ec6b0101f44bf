// The Windows program's pace: passes of the main loop (step, show, pause and event pass) in the
// real window with the real frames, for several pause lengths k, on the real clock. Prints, for
// each k, the pause the pacing rule asks for, (floor(k) + 1) x 5 us, the mean pass period and
// its deviation, and the shortest and longest single pass. A pass takes at least one display
// refresh, since the window presents at most once a refresh. Runs on Windows or under Wine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/main_routine.h"
#include "core/motion_state.h"
#include "core/pause.h"
#include "core/step.h"
#include "platform/native_window.h"
#include "ui/frame_set.h"
#include "ui/main_window.h"
#include "ui/picture_area.h"

namespace morvane {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

// Long enough that the clock's resolution is far below 2 % of the mean period; at least three
// passes, though, however long they take.
constexpr auto kTimePerPauseLength = std::chrono::seconds(4);
constexpr std::size_t kFewestPasses = 3;
constexpr float kPauseLengths[] = {0, 1000, 10000, 20000, 100000, 1000000};

class PaceProbe final : public platform::EventHandlers {
 public:
  PaceProbe(platform::Window& window, const platform::Clock& clock)
      : window_(window), clock_(clock) {}

  void onActivated() override {
    const auto frames = ui::embeddedFrames();
    MotionState motion{.k = 0, .n = motion_code::running};
    MainRoutine routine(window_, clock_, motion, frames);
    // Every frame once first, so that each is decoded before the timing starts.
    for (int i = 0; i < kFrameCount; ++i) {
      step(motion);
      window_.showPicture(frames[static_cast<std::size_t>(motion.l)]);
      routine.delay();
    }
    std::printf("%10s %12s %12s %10s %12s %12s %7s\n", "k", "asked (ms)", "mean (ms)", "deviation",
                "min (ms)", "max (ms)", "passes");
    for (const float k : kPauseLengths) {
      motion.k = k;
      const Milliseconds asked = pauseLength(k);
      routine.delay();  // the pause before the first timed pass is the new length
      std::vector<double> periods;
      const auto start = clock_.now();
      auto last = start;
      while (periods.size() < kFewestPasses || last - start < kTimePerPauseLength) {
        step(motion);
        window_.showPicture(frames[static_cast<std::size_t>(motion.l)]);
        routine.delay();
        const auto now = clock_.now();
        periods.push_back(Milliseconds(now - last).count());
        last = now;
      }
      double sum = 0;
      for (const double period : periods) {
        sum += period;
      }
      const double mean = sum / static_cast<double>(periods.size());
      std::printf("%10.0f %12.3f %12.3f %9.2f%% %12.3f %12.3f %7d\n", static_cast<double>(k),
                  asked.count(), mean, (mean / asked.count() - 1) * 100,
                  *std::ranges::min_element(periods), *std::ranges::max_element(periods),
                  static_cast<int>(periods.size()));
      std::fflush(stdout);
    }
    window_.quit();
  }
  void onClick() override {}
  void onDoubleClick() override {}
  void onKeyPress(std::uint16_t) override {}
  void onPointerMove(float, float) override {}

 private:
  platform::Window& window_;
  const platform::Clock& clock_;
};

}  // namespace
}  // namespace morvane

int main() {
  using namespace morvane;
  const platform::SteadyClock clock;
  const auto window = platform::openNativeWindow({ui::kCaption, ui::kClientWidth, ui::kClientHeight,
                                                  ui::kPictureAreaWidth, ui::kPictureAreaHeight},
                                                 clock);
  PaceProbe probe(*window, clock);
  try {
    window->activate(probe);
  } catch (const platform::QuitRequested&) {
  }
  return 0;
}

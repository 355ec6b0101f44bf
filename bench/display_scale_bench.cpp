// Runs the program on a screen of scale 1 and one of scale 2 (Xvfb with the Xft.dpi resource at
// 96 and at 192), round after round with the order rotated, and prints one Markdown table of what
// the second costs against the first: time to the first picture, CPU of the program and the X
// server at the start-up pace, at the pointer's slowest pace and at the fastest, and peak memory.
// Then the same CPU and memory on Wayland: a headless sway with its output at scale 1 and at 2,
// the program and the compositor.
//
// Usage: morvane_display_scale_bench PROGRAM FRAMES_DIR
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "first_frame.h"
#include "process_use.h"
#include "results_table.h"
#include "support/child_process.h"
#include "support/frame_matcher.h"
#include "support/sway_session.h"
#include "support/x11_display.h"
#include "support/xvfb_server.h"

namespace morvane::bench {
namespace {

using namespace std::chrono_literals;

constexpr int kFirstPictureRounds = 5;
constexpr int kCpuRounds = 3;
constexpr auto kCpuWarmUp = 3s;
constexpr auto kCpuWindow = 10s;

struct DisplayScale {
  std::string name;
  int dotsPerInch;
  int devicePixelsPerLogical;
  const testing::FrameMatcher* frames;
};

// Where the pointer is put on the picture, in its logical pixels; none for the start-up pace.
struct Pace {
  std::string name;
  std::optional<std::pair<int, int>> pointer;
};

struct Run {
  explicit Run(const DisplayScale& scale)
      : server({.dotsPerInch = scale.dotsPerInch}), display(server.display()) {}
  testing::XvfbServer server;
  testing::X11Display display;
  FirstFrame started;
};

std::unique_ptr<Run> launch(const std::string& program, const DisplayScale& scale) {
  auto run = std::make_unique<Run>(scale);
  parkPointer(run->display);
  run->started = startAndWaitForFirstFrame({"morvane", program, {}, {}}, run->server.display(),
                                           run->display, *scale.frames);
  return run;
}

struct CpuSample {
  double programAndServerPercent;
  double peakResidentMib;
};

CpuSample measureCpu(const std::string& program, const DisplayScale& scale, const Pace& pace) {
  const auto run = launch(program, scale);
  // The start-up passes end and the pointer's pace takes over within a pause of five seconds.
  std::this_thread::sleep_for(1s);
  if (pace.pointer) {
    run->display.movePointerTo(run->started.window,
                               pace.pointer->first * scale.devicePixelsPerLogical,
                               pace.pointer->second * scale.devicePixelsPerLogical);
  }
  std::this_thread::sleep_for(5s + kCpuWarmUp);
  const pid_t child = run->started.child->pid();
  const double percent = cpuPercentOver({{child, run->server.pid()}}, kCpuWindow)[0];
  return {percent, peakResidentMib(child)};
}

// The same on Wayland, in a sway of its own with its output at the scale.
CpuSample measureWaylandCpu(const std::string& program, const DisplayScale& scale,
                            const Pace& pace) {
  const testing::SwaySession sway(testing::SwaySession::XWayland::off,
                                  scale.devicePixelsPerLogical);
  auto environment = sway.clientEnvironment();
  environment["MORVANE_WINDOW_SYSTEM"] = "wayland";
  // As the user that runs sway, as a desktop's programs do.
  testing::ChildProcess child(
      "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", program}, environment);
  const auto window = sway.findWindow("morvane", 20s);
  if (!window) {
    throw std::runtime_error("sway mapped no window of the program: " + child.capturedStderr());
  }
  std::this_thread::sleep_for(1s);
  if (pace.pointer) {
    sway.movePointerTo(window->area.x + pace.pointer->first, window->area.y + pace.pointer->second);
  }
  std::this_thread::sleep_for(5s + kCpuWarmUp);
  const double percent = cpuPercentOver({{child.pid(), sway.pid()}}, kCpuWindow)[0];
  return {percent, peakResidentMib(child.pid())};
}

int run(const std::string& program, const std::filesystem::path& framesDir) {
  const testing::FrameMatcher frames(framesDir);
  const testing::FrameMatcher doubleSizeFrames(framesDir / "2x");
  const std::vector<DisplayScale> scales{{"scale 1", 96, 1, &frames},
                                         {"scale 2", 192, 2, &doubleSizeFrames}};
  const std::vector<Pace> paces{{"start-up pace (5 s)", std::nullopt},
                                {"slowest pointer pace (63.7 ms)", std::pair{1017, 735}},
                                {"fastest pace", std::pair{0, 0}}};

  Samples samples;
  const std::string firstPicture = "Time to first picture, fresh server (ms)";
  for (int round = 0; round <= kFirstPictureRounds; ++round) {
    for (const auto& scale : rotated(scales, round)) {
      const double ms = launch(program, scale)->started.ms;
      std::cerr << "first picture, round " << round << (round == 0 ? " (warm-up)" : "") << ", "
                << scale.name << ": " << format(ms, 1) << " ms\n";
      if (round > 0) {
        samples.add(firstPicture, scale.name, ms);
      }
    }
  }
  // CPU and peak memory at each scale and pace, `measure` running the program on a window system.
  const auto cpuRounds = [&](const std::string& cpu, const std::string& memory,
                             const auto& measure) {
    for (int round = 0; round < kCpuRounds; ++round) {
      for (const auto& scale : rotated(scales, round)) {
        for (const auto& pace : paces) {
          const CpuSample sample = measure(program, scale, pace);
          std::cerr << cpu << ", round " << round << ", " << scale.name << ", " << pace.name << ": "
                    << format(sample.programAndServerPercent, 2) << " %, peak "
                    << format(sample.peakResidentMib, 1) << " MiB\n";
          samples.add(cpu + ", " + pace.name, scale.name, sample.programAndServerPercent);
          samples.add(memory + ", " + pace.name, scale.name, sample.peakResidentMib);
        }
      }
    }
  };
  const std::string cpu = "CPU, program + X server (% of a core)";
  const std::string memory = "Peak memory, VmHWM (MiB)";
  cpuRounds(cpu, memory, measureCpu);
  const std::string waylandCpu = "Wayland: CPU, program + sway (% of a core)";
  const std::string waylandMemory = "Wayland: peak memory, VmHWM (MiB)";
  cpuRounds(waylandCpu, waylandMemory, measureWaylandCpu);

  Table table("scale 2 / scale 1");
  const auto addRows = [&](const std::string& measure, int decimals, double target) {
    const auto ratio =
        medianRatio(samples.of(measure, "scale 2"), {samples.of(measure, "scale 1")});
    table.add(measure, "scale 1", samples.of(measure, "scale 1"), decimals, std::nullopt, "");
    table.add(
        measure, "scale 2", samples.of(measure, "scale 2"), decimals, ratio,
        "≤ " + format(target, 1) + "× scale 1: " + verdict(ratio.value_or(kNoRatio) <= target));
  };
  addRows(firstPicture, 1, 1.1);
  for (const auto& pace : paces) {
    addRows(cpu + ", " + pace.name, 2, 1.5);
  }
  for (const auto& pace : paces) {
    addRows(memory + ", " + pace.name, 1, 2.0);
  }
  for (const auto& pace : paces) {
    addRows(waylandCpu + ", " + pace.name, 2, 1.5);
  }
  for (const auto& pace : paces) {
    addRows(waylandMemory + ", " + pace.name, 1, 2.0);
  }
  table.print();
  return 0;
}

}  // namespace
}  // namespace morvane::bench

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " PROGRAM FRAMES_DIR\n";
    return 2;
  }
  try {
    return morvane::bench::run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << "\n";
    return 1;
  }
}

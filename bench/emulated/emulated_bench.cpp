// The program cross-built for another machine against the floor program cross-built the same
// way, both run on this machine under one emulator, round after round with the order rotated:
// time to first frame on fresh X servers and on one running X server, and CPU at the start-up
// pace. An emulator slows each program by its own factor, so only each round's ratio of the
// program to the floor means something; those are what the Markdown table it prints holds.
//
// Usage: morvane_emulated_bench EMULATOR PROGRAM FLOOR_PROGRAM FRAMES_DIR
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "first_frame.h"
#include "process_use.h"
#include "program_window.h"
#include "results_table.h"
#include "support/frame_matcher.h"
#include "support/xvfb_server.h"
#include "warm_server.h"

namespace morvane::bench {
namespace {

using namespace std::chrono_literals;

// Three times the native benchmark's rounds: an emulated start-up varies far more from launch to
// launch.
constexpr int kFirstFrameRounds = 15;
constexpr int kWarmServerRounds = 27;
constexpr int kCpuRounds = 3;
// Long enough for a few ticks of /proc's 10 ms clock even from the floor, which only waits.
constexpr auto kCpuWarmUp = 3s;
constexpr auto kCpuWindow = 20s;

// The program's and the floor's values, one of each a round.
struct Rounds {
  std::vector<double> program;
  std::vector<double> floor;
};

// Each round's ratio of the program to the floor; rounds where the floor's value is zero give none.
std::vector<double> ratios(const Rounds& rounds) {
  std::vector<double> each;
  for (std::size_t i = 0; i < rounds.program.size() && i < rounds.floor.size(); ++i) {
    if (rounds.floor[i] > 0) {
      each.push_back(rounds.program[i] / rounds.floor[i]);
    }
  }
  return each;
}

// One row of the table: the median and the range of the rounds' ratios, and the target.
void printRow(const std::string& measure, const Rounds& rounds) {
  const auto each = ratios(rounds);
  if (each.empty()) {
    std::cout << "| " << measure << " | no ratio: the floor's was 0 in every round | | |\n";
    return;
  }
  const auto [least, most] = std::minmax_element(each.begin(), each.end());
  const double ratio = median(each);
  std::cout << "| " << measure << " | " << format(ratio, 2) << "× | " << format(*least, 2) << "–"
            << format(*most, 2) << " | ≤ 1.25× floor: " << verdict(ratio <= 1.25) << " |\n";
}

// The % of a core the subject and its X server use at the subject's start-up pace, the pointer
// off its window, after a warm-up; in a fresh X server.
double cpuAtStartUpPace(const Subject& subject, const testing::FrameMatcher& matcher) {
  testing::XvfbServer server;
  auto probe = std::make_unique<testing::X11Display>(server.display());
  parkPointer(*probe);
  auto started = startAndWaitForFirstFrame(subject, server.display(), *probe, matcher);
  probe.reset();
  std::this_thread::sleep_for(kCpuWarmUp);
  return cpuPercentOver({{started.child->pid(), server.pid()}}, kCpuWindow)[0];
}

int run(const std::string& emulator, const std::string& programPath, const std::string& floorPath,
        const std::filesystem::path& framesDir) {
  const testing::FrameMatcher matcher(framesDir);
  const Subject program{"morvane", emulator, {programPath}, {}};
  const Subject floor{
      "floor", emulator, {floorPath, std::filesystem::absolute(framesDir / "frame00.jpg")}, {}};
  const std::vector<Subject> subjects{program, floor};
  const auto record = [](Rounds& rounds, const Subject& subject, double value) {
    (subject.name == "floor" ? rounds.floor : rounds.program).push_back(value);
  };

  Rounds fresh;
  for (int round = 0; round <= kFirstFrameRounds; ++round) {
    for (const auto& subject : rotated(subjects, round)) {
      testing::XvfbServer server;
      testing::X11Display probe(server.display());
      parkPointer(probe);
      const double ms = startAndWaitForFirstFrame(subject, server.display(), probe, matcher).ms;
      std::cerr << "first frame, round " << round << (round == 0 ? " (warm-up)" : "") << ", "
                << subject.name << ": " << format(ms, 1) << " ms\n";
      if (round > 0) {
        record(fresh, subject, ms);
      }
    }
  }

  Rounds warm;
  WarmServer(matcher).firstFrameRounds(
      subjects, kWarmServerRounds,
      [&](const Subject& subject, double ms) { record(warm, subject, ms); });

  Rounds cpu;
  for (int round = 0; round < kCpuRounds; ++round) {
    for (const auto& subject : rotated(subjects, round)) {
      const double percent = cpuAtStartUpPace(subject, matcher);
      std::cerr << "cpu, round " << round << ", " << subject.name << ": " << format(percent, 2)
                << " %\n";
      record(cpu, subject, percent);
    }
  }

  std::cout << "| Measure | Program × floor, median of rounds | Min–max of rounds | Target |\n"
               "| --- | ---: | ---: | --- |\n";
  printRow("Time to first frame, fresh server", fresh);
  printRow("Time to first frame, warm server", warm);
  printRow("CPU at the start-up pace, program + X server", cpu);
  return 0;
}

}  // namespace
}  // namespace morvane::bench

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: " << argv[0] << " EMULATOR PROGRAM FLOOR_PROGRAM FRAMES_DIR\n";
    return 2;
  }
  try {
    return morvane::bench::run(argv[1], argv[2], argv[3], argv[4]);
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << "\n";
    return 1;
  }
}

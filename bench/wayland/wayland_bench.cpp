// Runs the program on a headless sway, natively and through sway's XWayland, beside a minimal
// Wayland client that shows frame 0 (the floor), and prints one Markdown table: time to first
// frame on one running compositor, CPU of each subject plus the compositor (and XWayland) while
// the program waits at its start-up pace, and peak memory.
//
// The first frame is the moment sway maps the subject's window, which it does when the window's
// first picture is committed: the "new" window event sway sends its IPC subscribers.
//
// Usage: morvane_wayland_bench PROGRAM FLOOR_PROGRAM FRAMES_DIR
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "first_frame.h"
#include "ms_since.h"
#include "process_use.h"
#include "results_table.h"
#include "support/child_process.h"
#include "support/proc_stats.h"
#include "support/sway_session.h"

namespace morvane::bench {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using SteadyClock = std::chrono::steady_clock;

constexpr int kWarmRounds = 9;
constexpr int kCpuRounds = 3;
constexpr auto kCpuWarmUp = 3s;
constexpr auto kCpuWindow = 10s;
constexpr auto kTimeout = 20s;

// sway's window events, as one subscriber of its IPC has received them so far.
class WindowEvents {
 public:
  explicit WindowEvents(const testing::SwaySession& sway)
      // Line-buffered: swaymsg writes each event when it comes, not when its buffer fills.
      : listener_("stdbuf", {"-oL", "swaymsg", "-r", "-m", "-t", "subscribe", R"(["window"])"},
                  sway.clientEnvironment()) {
    // swaymsg prints no answer to the subscription itself: a second is far more than it takes.
    std::this_thread::sleep_for(1s);
  }

  int count(const std::string& change) const {
    const std::string said = listener_.capturedStdout();
    const std::regex event("\"change\": ?\"" + change + "\"");
    return static_cast<int>(
        std::distance(std::sregex_iterator(said.begin(), said.end(), event), {}));
  }

  // Waits until sway has sent more than `seen` events of `change`.
  void waitForMore(const std::string& change, int seen) const {
    const auto deadline = SteadyClock::now() + kTimeout;
    while (count(change) <= seen) {
      if (SteadyClock::now() > deadline) {
        throw std::runtime_error("sway sent no \"" + change + "\" window event within 20 s");
      }
      std::this_thread::sleep_for(1ms);
    }
  }

 private:
  ChildProcess listener_;
};

// The Xwayland server sway started, which does the X11 subject's work beside sway.
pid_t xwaylandOf(pid_t sway) {
  DIR* processes = opendir("/proc");
  pid_t found = 0;
  while (dirent* entry = readdir(processes)) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string pid;
    std::string name;
    std::string state;
    pid_t parent = 0;
    if (stat >> pid >> name >> state >> parent && name == "(Xwayland)" && parent == sway) {
      found = static_cast<pid_t>(std::stoi(pid));
    }
  }
  closedir(processes);
  return found;
}

struct Started {
  std::unique_ptr<ChildProcess> child;
  double ms;
};

Started startAndWaitForMap(const Subject& subject, const testing::SwaySession& sway,
                           const WindowEvents& events) {
  const int seen = events.count("new");
  auto environment = sway.clientEnvironment();
  for (const auto& [name, value] : subject.environment) {
    environment[name] = value;
  }
  const auto start = SteadyClock::now();
  auto child = std::make_unique<ChildProcess>(subject.executable, subject.args, environment);
  try {
    events.waitForMore("new", seen);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(subject.name + ": " + error.what() +
                             "; it said: " + child->capturedStderr());
  }
  return {std::move(child), msSince(start)};
}

void end(Started& started, const WindowEvents& events) {
  const int closed = events.count("close");
  started.child.reset();
  events.waitForMore("close", closed);
}

}  // namespace
}  // namespace morvane::bench

int main(int argc, char** argv) {
  using namespace morvane;
  using namespace morvane::bench;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PROGRAM FLOOR_PROGRAM FRAMES_DIR\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  const std::string frame0 = std::string(argv[3]) + "/frame00.jpg";
  testing::SwaySession sway(testing::SwaySession::XWayland::on);
  // Every subject runs as the user that runs sway, as a desktop's programs do: XWayland takes
  // X clients of that user only.
  const auto asSwaysUser = [](const std::string& executable, std::vector<std::string> args) {
    args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", executable});
    return args;
  };
  const std::vector<Subject> subjects = {
      {"morvane (Wayland)",
       "setpriv",
       asSwaysUser(program, {}),
       {{"MORVANE_WINDOW_SYSTEM", "wayland"}}},
      {"morvane (XWayland)",
       "setpriv",
       asSwaysUser(program, {}),
       {{"MORVANE_WINDOW_SYSTEM", "x11"}, {"DISPLAY", sway.xwaylandDisplay()}}},
      {"floor (Wayland)", "setpriv", asSwaysUser(argv[2], {frame0}), {}},
  };
  const WindowEvents events(sway);
  Samples samples;
  const std::string firstFrame = "Time to first frame, warm compositor (ms)";
  const std::string cpu = "CPU at the start-up pace, with the compositor (% of a core)";
  const std::string ownCpu = "CPU at the start-up pace, the subject alone (% of a core)";
  const std::string memory = "Peak memory (MiB)";

  std::cerr << "bench: first frames on one compositor\n";
  for (int round = 0; round <= kWarmRounds; ++round) {
    for (const Subject& subject : rotated(subjects, round)) {
      Started started = startAndWaitForMap(subject, sway, events);
      if (round > 0) {  // the first round warms up
        samples.add(firstFrame, subject.name, started.ms);
      }
      end(started, events);
    }
  }

  std::cerr << "bench: CPU while waiting and peak memory\n";
  for (int round = 0; round < kCpuRounds; ++round) {
    for (const Subject& subject : rotated(subjects, round)) {
      Started started = startAndWaitForMap(subject, sway, events);
      std::this_thread::sleep_for(kCpuWarmUp);
      const bool throughXWayland = subject.environment.contains("DISPLAY");
      const pid_t xwayland = throughXWayland ? xwaylandOf(sway.pid()) : 0;
      std::vector<pid_t> withServers{started.child->pid(), sway.pid()};
      if (xwayland != 0) {
        withServers.push_back(xwayland);
      }
      const auto percent = cpuPercentOver({withServers, {started.child->pid()}}, kCpuWindow);
      samples.add(cpu, subject.name, percent[0]);
      samples.add(ownCpu, subject.name, percent[1]);
      samples.add(memory, subject.name, peakResidentMib(started.child->pid()));
      end(started, events);
    }
  }

  Table table("× floor");
  const auto& floor = samples.of(firstFrame, "floor (Wayland)");
  for (const Subject& subject : subjects) {
    const bool isProgram = subject.name == "morvane (Wayland)";
    const auto ratio = medianRatio(samples.of(firstFrame, subject.name), {floor});
    table.add(firstFrame, subject.name, samples.of(firstFrame, subject.name), 1, ratio,
              isProgram ? "≤ 1.25× floor: " + verdict(ratio.value_or(kNoRatio) <= 1.25) : "");
  }
  for (const Subject& subject : subjects) {
    const bool isProgram = subject.name == "morvane (Wayland)";
    table.add(cpu, subject.name, samples.of(cpu, subject.name), 2, std::nullopt,
              isProgram ? "≤ 0.2 %: " + verdict(median(samples.of(cpu, subject.name)) <= 0.2) : "");
  }
  // sway's own upkeep is in every subject's row above, the floor's too: these rows leave it out.
  for (const Subject& subject : subjects) {
    table.add(ownCpu, subject.name, samples.of(ownCpu, subject.name), 2, std::nullopt, "");
  }
  for (const Subject& subject : subjects) {
    table.add(memory, subject.name, samples.of(memory, subject.name), 1, std::nullopt, "");
  }
  table.print();
  return 0;
}

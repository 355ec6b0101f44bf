// Runs the program and its peers (mpv, feh) and a minimal Xlib program (the floor) on the same
// frames, round after round with the order rotated, and prints one Markdown table: time to first
// frame on one running X server and on fresh ones, CPU of the program plus the X server, peak
// memory, how fast the program serves the window system during a pause, and the pace accuracy
// figures measured by morvane_pace_bench.
//
// Usage: morvane_bench PROGRAM FLOOR_PROGRAM FRAMES_DIR [PACE_CSV]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "first_frame.h"
#include "pace_results.h"
#include "pause_response.h"
#include "process_use.h"
#include "program_window.h"
#include "results_table.h"
#include "screen_probe.h"
#include "support/child_process.h"
#include "support/frame_matcher.h"
#include "support/proc_stats.h"
#include "support/x11_display.h"
#include "support/xvfb_server.h"
#include "warm_server.h"

namespace morvane::bench {
namespace {

using namespace std::chrono_literals;
using testing::residentKib;

// Counts recorded rounds only: the loop that uses it runs from 0 to 5 inclusive, so each subject
// is launched six times and round 0 is dropped. The pause and CPU loops stop short of their counts
// and record every round.
constexpr int kFirstFrameRounds = 5;
constexpr int kWarmServerRounds = 9;
constexpr int kPauseResponseRounds = 5;
constexpr int kCpuRounds = 3;
constexpr auto kCpuWarmUp = 3s;
// The last part of kCpuWarmUp, not an addition to it: 3 s of warm-up is 1 s of sleep and then 2 s
// of watching. Keep it shorter than kCpuWarmUp, or the sleep vanishes and the warm-up grows to the
// length of the watch.
constexpr auto kPaceWatch = 2s;
constexpr auto kCpuWindow = 10s;

struct PointerPosition {
  int x = 0;
  int y = 0;
};

// The window pixel whose pause is closest to one thirtieth of a second; of those that are
// equally close, the one nearest the window's centre, well away from its edges.
PointerPosition thirtyFramesPerSecondPosition() {
  // Tries every pixel of the window. The start values are larger than any real error or distance,
  // so the first pixel replaces them.
  PointerPosition best;
  double bestError = 1e9;
  double bestDistance = 1e9;
  for (int py = 0; py < kProgramHeight; ++py) {
    for (int px = 0; px < kProgramWidth; ++px) {
      const double error = std::abs(static_cast<double>(pauseAt(px, py).count()) - 1e6 / 30);
      const double distance = std::hypot(px - kProgramWidth / 2, py - kProgramHeight / 2);
      // Pixels with the same pause give exactly the same error, so comparing doubles with == is
      // enough to find ties. Both tests are strict, so of pixels equal in both respects the first
      // in row order stays.
      if (error < bestError || (error == bestError && distance < bestDistance)) {
        bestError = error;
        bestDistance = distance;
        best = {.x = px, .y = py};
      }
    }
  }
  return best;
}

// One subject running in its own X server, its first frame seen.
struct Launched {
  // The order of the members matters. The server must exist before the display member's
  // initializer asks for its name, and destruction runs backwards: the child goes first, then the
  // probe's connection, then the server both were using.
  testing::XvfbServer server;
  // The probe's connection; closed before the X server's memory is read, since the shared memory
  // it grabs through counts in the server's RSS.
  std::unique_ptr<testing::X11Display> display =
      std::make_unique<testing::X11Display>(server.display());
  // Read before the subject starts; measureCpu subtracts it to get the server's growth.
  long serverResidentBeforeKib = 0;
  std::unique_ptr<testing::ChildProcess> child;
  testing::WindowId window = 0;
  double firstFrameMs = 0;
};

// Parks the pointer before the start, so that the subject's window does not open under it, and
// takes the server's memory baseline while the subject is not yet connected. If no frame shows,
// the exception destroys the half-filled run, its server included.
std::unique_ptr<Launched> launch(const Subject& subject, const testing::FrameMatcher& matcher) {
  auto run = std::make_unique<Launched>();
  parkPointer(*run->display);
  run->serverResidentBeforeKib = residentKib(run->server.pid());
  auto started = startAndWaitForFirstFrame(subject, run->server.display(), *run->display, matcher);
  run->child = std::move(started.child);
  run->window = started.window;
  run->firstFrameMs = started.ms;
  return run;
}

// The name is also the key of the case's samples, so it must be unique, and the peers' names must
// match the strings the table code looks up, such as "mpv, 30 fps".
struct CpuCase {
  std::string name;  // the row's label
  Subject subject;
  // With no position the pointer stays parked in the corner: the program keeps its start-up pace,
  // and a peer keeps the rate given in its arguments.
  std::optional<PointerPosition> pointer;
};

struct CpuSample {
  double picturesPerSecond = 0;
  double programAndServerPercent = 0;
  double peakResidentMib = 0;
  double serverGrowthMib = 0;
};

// Launches the case afresh and measures in a fixed order: settle, set the pace, warm up, count
// pictures, measure CPU, read the peak, and last of all drop the probe and read the server's
// memory.
CpuSample measureCpu(const CpuCase& cpuCase, const testing::FrameMatcher& matcher) {
  const auto run = launch(cpuCase.subject, matcher);
  std::this_thread::sleep_for(kStartUpPasses);
  if (cpuCase.pointer) {
    run->display->movePointerTo(run->window, cpuCase.pointer->x, cpuCase.pointer->y);
    // Waits for proof that the program has moved on from its start-up pause. That pause lasts 5 s,
    // longer than the 3 s warm-up, so without this wait it could reach into the CPU window.
    if (!ScreenProbe(*run->display, matcher)
             .waitForPictureChange(run->window, kPaceChangeTimeout)) {
      throw std::runtime_error(cpuCase.name + ": the picture did not change within 8 s after " +
                               "the pointer moved");
    }
  }
  // The pace is checked at the end of the warm-up, so the probe's own load stays out of the
  // CPU figures.
  std::this_thread::sleep_for(kCpuWarmUp - kPaceWatch);
  // This ScreenProbe is a temporary that ends with the statement, so it takes no looks at the
  // screen during the CPU window below.
  const double picturesPerSecond =
      ScreenProbe(*run->display, matcher)
          .picturesPerSecond(run->window,
                             std::chrono::duration_cast<std::chrono::milliseconds>(kPaceWatch));
  const pid_t program = run->child->pid();
  const pid_t server = run->server.pid();
  // Both processes form one group, so the result has a single element, their sum. It can exceed
  // 100 %, since the unit is one core.
  const double programAndServerPercent = cpuPercentOver({{program, server}}, kCpuWindow)[0];
  // Read while the child still runs, as its /proc entry goes with it. A high-water mark covers the
  // whole run so far, start-up included.
  const double peakMib = peakResidentMib(program);
  run->display.reset();
  // Time for the server to handle the closed connection and let go of the probe's segment.
  std::this_thread::sleep_for(200ms);
  // KiB to MiB: a server that went from 30720 to 32768 KiB grew by 2.0. The figure is negative if
  // the server ended smaller than it began.
  return {.picturesPerSecond = picturesPerSecond,
          .programAndServerPercent = programAndServerPercent,
          .peakResidentMib = peakMib,
          .serverGrowthMib =
              static_cast<double>(residentKib(server) - run->serverResidentBeforeKib) / 1024};
}

// Measures everything first and builds the table afterwards, with progress going to stderr along
// the way. An exception in any round ends the whole run before the table is printed.
int run(const std::string& programPath, const std::string& floorPath,
        const std::filesystem::path& framesDir, const std::optional<std::string>& paceCsv) {
  const testing::FrameMatcher matcher(framesDir);

  // Absolute paths, because the peers get them as arguments or through a list file in another
  // directory.
  std::vector<std::string> framePaths;
  for (int index = 0; index < testing::FrameMatcher::kFrameCount; ++index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%02d.jpg", index);
    framePaths.push_back(std::filesystem::absolute(framesDir / name).string());
  }
  const auto listFile = std::filesystem::temp_directory_path() / "morvane-bench-frames.txt";
  {
    // The inner block closes the stream, so the whole list is on disk before the first mpv opens
    // it.
    std::ofstream list(listFile);
    for (const auto& path : framePaths) {
      list << path << "\n";
    }
  }
  const auto mpv = [&](int fps) {
    return Subject{"mpv",
                   "mpv",
                   {"--no-config", "--vo=x11", "--no-terminal", "--loop-file=inf",
                    "--mf-fps=" + std::to_string(fps), "mf://@" + listFile.string()},
                   {}};
  };
  const auto feh = [&](int fps) {
    // feh takes a delay in seconds rather than a rate: 30 fps becomes 0.0333 and 1 fps becomes
    // 1.0000.
    std::vector<std::string> args{"--slideshow-delay", format(1.0 / fps, 4)};
    args.insert(args.end(), framePaths.begin(), framePaths.end());
    return Subject{"feh", "feh", args, {}};
  };
  const Subject program{"morvane", programPath, {}, {}};
  const Subject floor{"floor", floorPath, {framePaths.front()}, {}};

  const auto thirtyFps = thirtyFramesPerSecondPosition();
  std::cerr << "pointer for ~30 fps at window pixel (" << thirtyFps.x << ", " << thirtyFps.y
            << "): pause " << pauseAt(thirtyFps.x, thirtyFps.y).count() << " us\n";

  Samples samples;
  const std::string firstFrame = "Time to first frame, fresh server (ms)";
  const std::vector<Subject> firstFrameSubjects{program, floor, mpv(1), feh(1)};
  for (int round = 0; round <= kFirstFrameRounds; ++round) {
    // With four subjects round 1 runs floor, mpv, feh, morvane and round 4 is back to the original
    // order, so over the five recorded rounds each subject goes first at least once.
    for (const auto& subject : rotated(firstFrameSubjects, round)) {
      // The launched run is a temporary: its child and server are gone at the end of this
      // statement, before the next subject starts.
      const double ms = launch(subject, matcher)->firstFrameMs;
      std::cerr << "first frame, round " << round << (round == 0 ? " (warm-up)" : "") << ", "
                << subject.name << ": " << format(ms, 1) << " ms\n";
      if (round > 0) {
        samples.add(firstFrame, subject.name, ms);
      }
    }
  }

  // Round 0 is each subject's warm-up launch.
  const std::string warmFirstFrame = "Time to first frame, warm server (ms)";
  const std::vector<Subject> warmServerSubjects{program, floor, feh(1), mpv(1)};
  WarmServer(matcher).firstFrameRounds(
      warmServerSubjects, kWarmServerRounds,
      [&](const Subject& subject, double ms) { samples.add(warmFirstFrame, subject.name, ms); });

  const std::string pauseResponse = "Served during the start-up pause (ms)";
  // Counts late answers per action. The += below also runs with 0, so each measured action has an
  // entry.
  std::map<PauseAction, int> responsesAfterThePause;
  const std::vector<PauseAction> pauseActions(std::begin(kPauseActions), std::end(kPauseActions));
  for (int round = 0; round < kPauseResponseRounds; ++round) {
    for (const auto action : rotated(pauseActions, round)) {
      const auto response = measurePauseResponse(action, program, matcher);
      std::cerr << "pause, round " << round << ", " << describe(action) << ": "
                << format(response.ms, 1) << " ms"
                << (response.duringThePause ? "" : ", after the pause had ended") << "\n";
      samples.add(pauseResponse, describe(action), response.ms);
      responsesAfterThePause[action] += response.duringThePause ? 0 : 1;
    }
  }

  // The order is relied on below: entries 0 to 2 are the program's and are judged by index, each
  // against its own target, and those from 3 on are the peers'.
  const std::vector<CpuCase> cpuCases{
      {"morvane, start-up pace (1 frame / 5 s)", program, std::nullopt},
      {"morvane, ~30 fps", program, thirtyFps},
      {"morvane, fastest pace", program, PointerPosition{0, 0}},
      {"mpv, 1 fps", mpv(1), std::nullopt},
      {"feh, 1 fps", feh(1), std::nullopt},
      {"mpv, 30 fps", mpv(30), std::nullopt},
      {"feh, 30 fps", feh(30), std::nullopt},
  };
  // These strings are both the keys of the samples and the labels in the table, so adding and
  // looking up must use the same ones.
  const std::string pace = "Pictures per second seen";
  const std::string cpu = "CPU, program + X server (% of a core)";
  const std::string memory = "Peak memory, VmHWM (MiB)";
  const std::string serverGrowth = "X server RSS growth (MiB)";
  for (int round = 0; round < kCpuRounds; ++round) {
    for (const auto& cpuCase : rotated(cpuCases, round)) {
      const auto sample = measureCpu(cpuCase, matcher);
      std::cerr << "cpu, round " << round << ", " << cpuCase.name << ": "
                << format(sample.picturesPerSecond, 1) << " pictures/s, "
                << format(sample.programAndServerPercent, 2) << " %, peak "
                << format(sample.peakResidentMib, 1) << " MiB, X server +"
                << format(sample.serverGrowthMib, 1) << " MiB\n";
      samples.add(pace, cpuCase.name, sample.picturesPerSecond);
      samples.add(cpu, cpuCase.name, sample.programAndServerPercent);
      samples.add(memory, cpuCase.name, sample.peakResidentMib);
      samples.add(serverGrowth, cpuCase.name, sample.serverGrowthMib);
    }
  }

  Table table("× best peer");
  // Gives one list per name, in the order asked. Each round adds one value per subject, so equal
  // positions in two lists belong to the same round.
  const auto peers = [&](const std::string& measure, const std::vector<std::string>& names) {
    std::vector<std::vector<double>> values;
    for (const auto& name : names) {
      values.push_back(samples.of(measure, name));
    }
    return values;
  };
  const auto ratioToPeers = [&](const std::string& measure, const std::string& name) {
    return medianRatio(samples.of(measure, name), peers(measure, {"mpv", "feh"}));
  };
  // Only the program's row carries a target. The rows of mpv and feh are compared with a peer set
  // that includes themselves.
  const auto addFirstFrameRows = [&](const std::string& measure, const std::string& target) {
    table.add(measure, "morvane", samples.of(measure, "morvane"), 1,
              ratioToPeers(measure, "morvane"), target);
    for (const std::string name : {"floor", "mpv", "feh"}) {
      table.add(measure, name, samples.of(measure, name), 1, ratioToPeers(measure, name), "");
    }
  };
  // A missing ratio is printed as 0 but judged as kNoRatio, so a printed 0.00× is not by itself a
  // good result. The same holds for the other targets below.
  const auto& warm = samples.of(warmFirstFrame, "morvane");
  const auto warmVsFloor = medianRatio(warm, peers(warmFirstFrame, {"floor"}));
  const auto warmVsFeh = medianRatio(warm, peers(warmFirstFrame, {"feh"}));
  addFirstFrameRows(
      warmFirstFrame,
      "≤ 1.25× floor (" + format(warmVsFloor.value_or(0), 2) + "×), ≤ 0.7× feh (" +
          format(warmVsFeh.value_or(0), 2) + "×): " +
          verdict(warmVsFloor.value_or(kNoRatio) <= 1.25 && warmVsFeh.value_or(kNoRatio) <= 0.7));
  const auto& ttff = samples.of(firstFrame, "morvane");
  const auto ttffVsPeers = medianRatio(ttff, peers(firstFrame, {"mpv", "feh"}));
  const auto ttffVsFloor = medianRatio(ttff, peers(firstFrame, {"floor"}));
  addFirstFrameRows(
      firstFrame,
      "≤ 1× best peer, ≤ 1.5× floor (" + format(ttffVsFloor.value_or(0), 2) + "×): " +
          verdict(ttffVsPeers.value_or(kNoRatio) <= 1.0 && ttffVsFloor.value_or(kNoRatio) <= 1.5));

  const auto& startUp = samples.of(cpu, cpuCases[0].name);
  // The target is an absolute limit on the median; the ratio to the 1 fps peers is shown but not
  // judged.
  table.add(cpu, cpuCases[0].name, startUp, 2,
            medianRatio(startUp, peers(cpu, {"mpv, 1 fps", "feh, 1 fps"})),
            "≤ 0.2 %: " + verdict(median(startUp) <= 0.2));
  const auto& thirty = samples.of(cpu, cpuCases[1].name);
  const auto thirtyVsMpv = medianRatio(thirty, peers(cpu, {"mpv, 30 fps"}));
  // The ratio column uses both peers while the verdict uses mpv alone: 3 % against mpv's 8 % is
  // 0.38× and passes, whatever feh used.
  table.add(cpu, cpuCases[1].name, thirty, 2,
            medianRatio(thirty, peers(cpu, {"mpv, 30 fps", "feh, 30 fps"})),
            "≤ 0.5× mpv (" + format(thirtyVsMpv.value_or(0), 2) +
                "×): " + verdict(thirtyVsMpv.value_or(kNoRatio) <= 0.5));
  const auto& fastest = samples.of(cpu, cpuCases[2].name);
  table.add(cpu, cpuCases[2].name, fastest, 2, std::nullopt,
            "≤ 10 %: " + verdict(median(fastest) <= 10));
  for (size_t i = 3; i < cpuCases.size(); ++i) {
    table.add(cpu, cpuCases[i].name, samples.of(cpu, cpuCases[i].name), 2, std::nullopt, "");
  }

  // Shows the rate each case really reached, without which its CPU figure could not be compared
  // with another's.
  for (const auto& cpuCase : cpuCases) {
    table.add(pace, cpuCase.name, samples.of(pace, cpuCase.name), 1, std::nullopt, "");
  }

  // The program's peak is taken after the fastest pace has shown every frame many times; the
  // peers' after 13 s at 30 fps.
  const std::vector<std::string> memoryCases{cpuCases[2].name, "mpv, 30 fps", "feh, 30 fps"};
  const auto& programPeak = samples.of(memory, cpuCases[2].name);
  const auto peakVsFeh = medianRatio(programPeak, peers(memory, {"feh, 30 fps"}));
  for (const auto& name : memoryCases) {
    const bool isProgram = name == memoryCases.front();
    table.add(memory, name, samples.of(memory, name), 1,
              medianRatio(samples.of(memory, name), peers(memory, {"mpv, 30 fps", "feh, 30 fps"})),
              isProgram ? "≤ 0.75× feh (" + format(peakVsFeh.value_or(0), 2) +
                              "×): " + verdict(peakVsFeh.value_or(kNoRatio) <= 0.75)
                        : "");
  }
  for (const auto& name : memoryCases) {
    table.add(serverGrowth, name, samples.of(serverGrowth, name), 1, std::nullopt, "");
  }

  for (const auto action : pauseActions) {
    const auto& responses = samples.of(pauseResponse, describe(action));
    const int late = responsesAfterThePause[action];
    // One late answer fails the row however low the median is; with one late out of five the
    // target reads "(1 came after it)".
    table.add(pauseResponse, describe(action), responses, 1, std::nullopt,
              "≤ 50 ms, during the pause" +
                  (late > 0 ? " (" + std::to_string(late) + " came after it)" : std::string()) +
                  ": " + verdict(late == 0 && median(responses) <= 50));
  }

  if (paceCsv) {
    for (const auto& result : readPaceResults(*paceCsv)) {
      // Smaller k are listed with their error but get no verdict. The error's sign is dropped, so
      // -1.5 % and 1.5 % both read as 1.50 % and pass the 2 % limit.
      const bool inScope = result.k >= 10000;
      table.add("Pass period, k = " + std::to_string(result.k) + " (ms)", "morvane",
                result.periodsMs, 3, std::nullopt,
                "expected " + format(result.expectedMs, 3) + " ms, off by " +
                    format(std::abs(result.medianErrorPercent()), 2) + " %" +
                    (inScope ? ": " + verdict(std::abs(result.medianErrorPercent()) <= 2) : ""));
    }
  }
  table.print();
  // A missed target shows only in the table; the exit status is still 0.
  return 0;
}

}  // namespace
}  // namespace morvane::bench

// Status 2 means a wrong number of arguments, 1 a run that threw. Without the fourth argument the
// pass period rows are left out.
int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: " << argv[0] << " PROGRAM FLOOR_PROGRAM FRAMES_DIR [PACE_CSV]\n";
    return 2;
  }
  try {
    return morvane::bench::run(argv[1], argv[2], argv[3],
                               argc == 5 ? std::optional<std::string>(argv[4]) : std::nullopt);
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << "\n";
    return 1;
  }
}

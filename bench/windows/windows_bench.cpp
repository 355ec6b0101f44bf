// Runs the Windows programs under Wine against a floor Windows program of the same architecture,
// on one Xvfb with openbox as its window manager and one warm Wine prefix per architecture, and
// prints one Markdown table: time to first frame, CPU while the program waits at its start-up
// pace, peak working set, time from each way out to the window leaving the screen, and the pace
// of the main loop in the real window (the pace probe); then the program at scale 2 against
// scale 1, on a screen of twice the density in a prefix of its own: its first frame, its CPU at
// three paces and its peak working set. Reports, never fails on a figure.
//
// Usage: morvane_windows_bench FRAMES_DIR ARCHITECTURE...
//   ARCHITECTURE: --arch NAME LOADER WINESERVER PREFIX DENSE_PREFIX PROGRAM FLOOR PACE_PROBE
//                   (DENSE_PREFIX: a prefix whose screens are at 192 dots per inch, scale 2)
//                 --skip NAME REASON   (a row saying why that architecture was not measured)
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "first_frame.h"
#include "process_use.h"
#include "program_window.h"
#include "results_table.h"
#include "screen_probe.h"
#include "support/child_process.h"
#include "support/frame_matcher.h"
#include "support/openbox_session.h"
#include "support/proc_stats.h"
#include "support/x11_display.h"
#include "support/xvfb_server.h"
#include "window_leaving.h"
#include "wine_setup.h"

namespace morvane::bench {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kFirstFrameRounds = 12;
constexpr int kFastestPaceRounds = 5;
constexpr int kCpuRounds = 3;
// After the first frame: the program shows frame 1 one display refresh later, then waits 5 s.
constexpr auto kIntoTheStartUpPause = 300ms;
constexpr auto kCpuWindow = 20s;
constexpr auto kFastestPaceWatch = 1000ms;
constexpr auto kDoubleClickGap = 150ms;
// Input waits for the end of the pause under way, up to 5 s at the start-up pace.
constexpr auto kGoneTimeout = 6s;
constexpr auto kPaceProbeTimeout = 180s;
constexpr unsigned kLeftButton = 1;

constexpr double kFirstFrameTarget = 1.25;  // × the floor
constexpr double kWaitingCpuTarget = 0.5;   // % of a core
constexpr double kPeakTarget = 1.5;         // × the floor, at the fastest pace
// The scale rows: the program at scale 2 on a screen of twice the density against scale 1 on a
// plain one, both started afresh each round, in turns whose order alternates.
constexpr int kDenseScale = 2;
constexpr int kScaleRounds = 4;
constexpr auto kScaleCpuWindow = 10s;
// After the picture first changes at a new pace, before its CPU is taken.
constexpr auto kPaceSettles = 1s;
constexpr double kDensePeakTarget = 2.0;  // × scale 1's
constexpr double kGoneTargetMs = 100;
// Shorter pauses are stretched to a display refresh: a pass presents at most once a refresh.
constexpr double kShortestPauseBeyondARefreshMs = 50;

enum class WayOut { escape, doubleClick, closeButton };
constexpr WayOut kWaysOut[] = {WayOut::escape, WayOut::doubleClick, WayOut::closeButton};

std::string describe(WayOut way) {
  switch (way) {
    case WayOut::escape:
      return "Esc";
    case WayOut::doubleClick:
      return "the double-click's second press (150 ms after the first)";
    case WayOut::closeButton:
      return "the close button (_NET_CLOSE_WINDOW to openbox)";
  }
  return "";
}

double secondsOf(std::chrono::nanoseconds duration) {
  return std::chrono::duration<double>(duration).count();
}

// One Xvfb with openbox on it, and the connection that watches the screen and sends the input.
// At `scale` 2 the screen is twice the density, and `matcher` has the frames a window shows there.
class Desktop {
 public:
  explicit Desktop(const testing::FrameMatcher& matcher, int scale = 1)
      : matcher_(matcher),
        server_(testing::XvfbOptions{.dotsPerInch = 96 * scale}),
        openbox_(server_.display()),
        probe_(server_.display()) {
    parkPointer(probe_);
  }

  const std::string& display() const { return server_.display(); }
  pid_t serverPid() const { return server_.pid(); }
  testing::X11Display& probe() { return probe_; }
  ScreenProbe screen() { return ScreenProbe(probe_, matcher_); }

  FirstFrame launch(const Subject& subject) {
    return startAndWaitForFirstFrame(subject, server_.display(), probe_, matcher_);
  }

  // Ends the subject if it still runs and waits until no frame shows, so that the next subject's
  // first frame cannot be this one's.
  void end(FirstFrame& run) {
    run.child.reset();
    parkPointer(probe_);
    const auto deadline = SteadyClock::now() + 5s;
    while (screen().windowShowingAFrame()) {
      if (SteadyClock::now() > deadline) {
        throw std::runtime_error("a window stayed on the screen after its program ended");
      }
      std::this_thread::sleep_for(2ms);
    }
  }

  // What openbox's close button does: openbox asks the window to close (WM_DELETE_WINDOW).
  void askWindowManagerToClose(testing::WindowId window) {
    Display* x = probe_.native();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager or the like: a person's own request
    XSendEvent(x, probe_.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    probe_.sync();
  }

 private:
  const testing::FrameMatcher& matcher_;
  testing::XvfbServer server_;
  testing::OpenboxSession openbox_;
  testing::X11Display probe_;
};

struct Architecture {
  std::string name;
  std::unique_ptr<WinePrefix> prefix;
  // Its screens at twice the density.
  std::unique_ptr<WinePrefix> densePrefix;
  std::string program;
  std::string floor;
  std::string paceProbe;

  std::string programName() const { return "morvane " + name; }
  std::string floorName() const { return "floor " + name; }
  Subject programSubject() const { return prefix->subject(programName(), program); }
  Subject floorSubject() const { return prefix->subject(floorName(), floor); }
  const WinePrefix& prefixAt(int scale) const { return scale == 1 ? *prefix : *densePrefix; }
};

struct Skipped {
  std::string name;
  std::string reason;
};

// The time from the way out to the window leaving the screen, or nullopt if it stayed. How the
// program ends is the Wine tests' to check (WineQuitting), not measured here.
std::optional<double> takeWayOut(Desktop& desktop, FirstFrame& run, WayOut way) {
  WindowLeaving leaving(desktop.display(), run.window);
  auto& input = desktop.probe();
  SteadyClock::time_point since;
  switch (way) {
    case WayOut::escape:
      since = SteadyClock::now();
      input.typeKeysym(XK_Escape);
      break;
    case WayOut::doubleClick: {
      const auto first = SteadyClock::now();
      input.pressButton(kLeftButton);
      input.releaseButton(kLeftButton);
      std::this_thread::sleep_until(first + kDoubleClickGap);
      since = SteadyClock::now();
      input.pressButton(kLeftButton);
      input.releaseButton(kLeftButton);
      break;
    }
    case WayOut::closeButton:
      since = SteadyClock::now();
      desktop.askWindowManagerToClose(run.window);
      break;
  }
  return leaving.waitUntilGone(since, kGoneTimeout);
}

// Percentages of a core.
struct CpuSample {
  double program = 0;
  double wineserver = 0;
  double xServer = 0;
  double services = 0;
  double peakMib = 0;
  double programServerAndX() const { return program + wineserver + xServer; }
};

// Starts `subject`, lets it make its start-up passes, then takes the CPU time of the process
// that runs the .exe, the wineserver and Xvfb over kCpuWindow; and, apart, that of the prefix's
// other processes (its services and desktop process).
CpuSample measureCpu(Desktop& desktop, const Architecture& architecture, const Subject& subject,
                     const std::string& executable, bool stopFirst) {
  auto run = desktop.launch(subject);
  std::this_thread::sleep_for(kStartUpPasses);
  if (stopFirst) {
    desktop.probe().typeKeysym(XK_space);
    // The key is handled once the pause under way at the start-up pace ends.
    std::this_thread::sleep_for(kStartUpPause);
  }
  const auto process = architecture.prefix->processRunning(executable);
  if (!process) {
    throw std::runtime_error("no process runs " + executable);
  }
  const std::vector<std::vector<pid_t>> measured{{*process},
                                                 {architecture.prefix->wineserverPid()},
                                                 {desktop.serverPid()},
                                                 architecture.prefix->serviceProcesses(*process)};
  const auto percent = cpuPercentOver(measured, kCpuWindow);
  const CpuSample sample{.program = percent[0],
                         .wineserver = percent[1],
                         .xServer = percent[2],
                         .services = percent[3],
                         .peakMib = peakResidentMib(*process)};
  desktop.end(run);
  return sample;
}

// The paces of the scale rows: the start-up pace (the pointer off the window), the slowest that
// the pointer sets on the picture (at its far corner) and the fastest (at its top-left corner),
// the pointer placed in logical pixels.
struct ScalePace {
  std::string name;
  std::optional<std::pair<int, int>> pointer;
};

std::vector<ScalePace> scalePaces() {
  const int right = kProgramWidth - 1;
  const int bottom = kProgramHeight - 1;
  const double cornerMs = static_cast<double>(pauseAt(right, bottom).count()) / 1000;
  return {{"start-up pace", std::nullopt},
          {format(cornerMs, 0) + " ms pace", std::pair{right, bottom}},
          {"fastest pace", std::pair{0, 0}}};
}

struct ScaleSample {
  double firstFrameMs = 0;
  // .exe's process + wineserver + Xvfb, % of a core, by pace.
  std::vector<double> cpu;
  double peakMib = 0;
};

// Starts the program at `scale` on `desktop`, times its first frame, takes its CPU at each pace
// in turn, and its peak working set once it has run at them all.
ScaleSample measureAtScale(Desktop& desktop, const Architecture& architecture, int scale,
                           const std::vector<ScalePace>& paces) {
  const WinePrefix& prefix = architecture.prefixAt(scale);
  auto run = desktop.launch(prefix.subject(architecture.programName(), architecture.program));
  ScaleSample sample{.firstFrameMs = run.ms, .cpu = {}, .peakMib = 0};
  std::this_thread::sleep_for(kStartUpPasses);
  const auto process = prefix.processRunning(architecture.program);
  if (!process) {
    throw std::runtime_error("no process runs " + architecture.program);
  }
  for (const auto& pace : paces) {
    if (pace.pointer) {
      desktop.probe().movePointerTo(run.window, pace.pointer->first * scale,
                                    pace.pointer->second * scale);
      if (!desktop.screen().waitForPictureChange(run.window, kPaceChangeTimeout)) {
        throw std::runtime_error(architecture.programName() + " at scale " + std::to_string(scale) +
                                 ": the picture did not change within " +
                                 std::to_string(kPaceChangeTimeout.count()) +
                                 " s after the pointer moved");
      }
      std::this_thread::sleep_for(kPaceSettles);
    }
    const auto percent = cpuPercentOver(
        {{*process}, {prefix.wineserverPid()}, {desktop.serverPid()}}, kScaleCpuWindow);
    sample.cpu.push_back(percent[0] + percent[1] + percent[2]);
  }
  sample.peakMib = peakResidentMib(*process);
  desktop.end(run);
  return sample;
}

struct PaceRow {
  double k = 0;
  double askedMs = 0;
  double meanMs = 0;
  double minMs = 0;
  double maxMs = 0;
  int passes = 0;
};

// The pace probe's table, from its own window on the same desktop.
std::vector<PaceRow> runPaceProbe(Desktop& desktop, const Architecture& architecture) {
  auto subject =
      architecture.prefix->subject("pace probe " + architecture.name, architecture.paceProbe);
  subject.environment["DISPLAY"] = desktop.display();
  testing::ChildProcess probe(subject.executable, subject.args, subject.environment);
  const auto status = probe.waitForExit(kPaceProbeTimeout);
  if (!status || status->code != 0) {
    throw std::runtime_error(subject.name + " failed: " + probe.capturedStderr());
  }
  std::vector<PaceRow> rows;
  std::istringstream lines(probe.capturedStdout());
  for (std::string line; std::getline(lines, line);) {
    PaceRow row;
    double deviation = 0;
    if (std::sscanf(line.c_str(), "%lf %lf %lf %lf%% %lf %lf %d", &row.k, &row.askedMs, &row.meanMs,
                    &deviation, &row.minMs, &row.maxMs, &row.passes) == 7) {
      rows.push_back(row);
    }
  }
  if (rows.empty()) {
    throw std::runtime_error(subject.name + " printed no table: " + probe.capturedStdout());
  }
  return rows;
}

int run(const std::filesystem::path& framesDir, std::vector<Architecture>& architectures,
        const std::vector<Skipped>& skipped) {
  Table table("× floor");
  for (const auto& skip : skipped) {
    table.addRow({"Every measure", "morvane " + skip.name + ", floor " + skip.name, "—", "—", "",
                  "not measured: " + skip.reason});
  }
  if (architectures.empty()) {
    table.print();
    return 0;
  }
  const testing::FrameMatcher matcher(framesDir);
  Desktop desktop(matcher);
  Samples samples;
  // By row: rounds in which the window stayed after a way out; its program, still running, is
  // killed.
  std::map<std::string, int> stayed;
  const auto recordWayOut = [&](const std::string& measure, const std::string& subject,
                                std::optional<double> ms) {
    if (ms) {
      samples.add(measure, subject, *ms);
    } else {
      ++stayed[measure + "|" + subject];
    }
    std::cerr << measure << ", " << subject << ": " << (ms ? format(*ms, 1) + " ms" : "stayed")
              << "\n";
  };
  const auto wayOutMeasure = [](WayOut way) { return "Window gone after " + describe(way); };

  // Program and floor of every architecture take turns, in an order that rotates each round;
  // round 0 is each one's warm-up. Each program launch ends by one of the ways out, taken in
  // the start-up pause.
  const std::string firstFrame = "Time to first frame, warm prefix (ms)";
  std::vector<std::pair<const Architecture*, bool>> launches;  // (architecture, is the program)
  for (const auto& architecture : architectures) {
    launches.emplace_back(&architecture, true);
    launches.emplace_back(&architecture, false);
  }
  for (int round = 0; round <= kFirstFrameRounds; ++round) {
    const WayOut way = kWaysOut[round % 3];
    for (const auto& [architecture, isProgram] : rotated(launches, round)) {
      const auto subject =
          isProgram ? architecture->programSubject() : architecture->floorSubject();
      auto started = desktop.launch(subject);
      std::cerr << "first frame, round " << round << (round == 0 ? " (warm-up)" : "") << ", "
                << subject.name << ": " << format(started.ms, 1) << " ms\n";
      if (round > 0) {
        samples.add(firstFrame, subject.name, started.ms);
      }
      if (isProgram && round > 0) {
        std::this_thread::sleep_for(kIntoTheStartUpPause);
        if (way == WayOut::doubleClick) {
          desktop.probe().movePointerTo(started.window, kProgramWidth / 2, kProgramHeight / 2);
        }
        recordWayOut(wayOutMeasure(way), subject.name + ", start-up pause",
                     takeWayOut(desktop, started, way));
      }
      desktop.end(started);
    }
  }

  // The same ways out at the fastest pace, the pointer at the window's top-left corner; the
  // program's peak working set is taken there, once it has shown every frame many times.
  const std::string pace = "Pictures per second seen";
  const std::string peak = "Peak working set, VmHWM of the .exe's process (MiB)";
  for (int round = 0; round < kFastestPaceRounds; ++round) {
    for (const auto way : kWaysOut) {
      for (const auto& architecture : architectures) {
        auto started = desktop.launch(architecture.programSubject());
        std::this_thread::sleep_for(kStartUpPasses);
        desktop.probe().movePointerTo(started.window, 0, 0);
        if (!desktop.screen().waitForPictureChange(started.window, kPaceChangeTimeout)) {
          throw std::runtime_error(architecture.programName() +
                                   ": the picture did not change within 8 s after the pointer "
                                   "moved");
        }
        const double picturesPerSecond =
            desktop.screen().picturesPerSecond(started.window, kFastestPaceWatch);
        const std::string subject = architecture.programName() + ", fastest pace";
        samples.add(pace, subject, picturesPerSecond);
        const auto process = architecture.prefix->processRunning(architecture.program);
        if (process) {
          samples.add(peak, subject, peakResidentMib(*process));
        }
        recordWayOut(wayOutMeasure(way), subject, takeWayOut(desktop, started, way));
        desktop.end(started);
      }
    }
  }

  const std::string cpu = "CPU, .exe's process + wineserver + Xvfb (% of a core)";
  const std::string programCpu = "CPU, .exe's process (% of a core)";
  const std::string wineserverCpu = "CPU, wineserver (% of a core)";
  const std::string xServerCpu = "CPU, Xvfb (% of a core)";
  const std::string servicesCpu = "CPU, the prefix's other processes (% of a core)";
  // The program at its start-up pace, and stopped (Space) so that it shows no new frame and
  // only waits; the floor idle.
  enum class CpuCase { startUpPace, stopped, floorIdle };
  std::vector<std::pair<const Architecture*, CpuCase>> cpuCases;
  for (const auto& architecture : architectures) {
    for (const auto kind : {CpuCase::startUpPace, CpuCase::stopped, CpuCase::floorIdle}) {
      cpuCases.emplace_back(&architecture, kind);
    }
  }
  for (int round = 0; round < kCpuRounds; ++round) {
    for (const auto& [architecture, kind] : rotated(cpuCases, round)) {
      const bool isProgram = kind != CpuCase::floorIdle;
      const auto subject =
          isProgram ? architecture->programSubject() : architecture->floorSubject();
      const auto sample = measureCpu(desktop, *architecture, subject,
                                     isProgram ? architecture->program : architecture->floor,
                                     kind == CpuCase::stopped);
      const std::string name = subject.name + (kind == CpuCase::startUpPace ? ", start-up pace"
                                               : kind == CpuCase::stopped   ? ", stopped"
                                                                            : ", idle");
      std::cerr << "cpu, round " << round << ", " << name << ": "
                << format(sample.programServerAndX(), 2) << " % (.exe " << format(sample.program, 2)
                << ", wineserver " << format(sample.wineserver, 2) << ", Xvfb "
                << format(sample.xServer, 2) << "), the prefix's other processes "
                << format(sample.services, 2) << " %, peak " << format(sample.peakMib, 1)
                << " MiB\n";
      samples.add(cpu, name, sample.programServerAndX());
      samples.add(programCpu, name, sample.program);
      samples.add(wineserverCpu, name, sample.wineserver);
      samples.add(xServerCpu, name, sample.xServer);
      samples.add(servicesCpu, name, sample.services);
      if (kind != CpuCase::stopped) {
        samples.add(peak, name + " (21 s)", sample.peakMib);
      }
    }
  }

  std::map<std::string, std::vector<PaceRow>> paceRows;
  for (const auto& architecture : architectures) {
    std::cerr << "pace probe, " << architecture.name << " (about 30 s)\n";
    paceRows[architecture.name] = runPaceProbe(desktop, architecture);
  }

  // The program at scale 2 on a screen of twice the density against scale 1 on the plain one;
  // each prefix warmed up first, the one at scale 2 being new to the run.
  const testing::FrameMatcher denseMatcher(testing::framesShownAt(framesDir, kDenseScale));
  Desktop denseDesktop(denseMatcher, kDenseScale);
  const auto desktopAt = [&](int scale) -> Desktop& { return scale == 1 ? desktop : denseDesktop; };
  const auto paces = scalePaces();
  const std::string scaleFirst = "Time to first frame by scale, warm prefix (ms)";
  const std::string scaleCpu = "CPU by scale, .exe's process + wineserver + Xvfb (% of a core)";
  const std::string scalePeak = "Peak working set by scale, VmHWM after every pace (MiB)";
  const auto atScale = [](const Architecture& architecture, int scale) {
    return architecture.programName() + ", scale " + std::to_string(scale);
  };
  for (const auto& architecture : architectures) {
    for (const int scale : {1, kDenseScale}) {
      auto warmUp = desktopAt(scale).launch(
          architecture.prefixAt(scale).subject(architecture.programName(), architecture.program));
      desktopAt(scale).end(warmUp);
    }
  }
  for (int round = 0; round < kScaleRounds; ++round) {
    for (const auto& architecture : architectures) {
      for (const int scale : rotated(std::vector{1, kDenseScale}, round)) {
        const auto sample = measureAtScale(desktopAt(scale), architecture, scale, paces);
        const std::string subject = atScale(architecture, scale);
        std::cerr << "scale, round " << round << ", " << subject << ": first frame "
                  << format(sample.firstFrameMs, 1) << " ms, CPU";
        samples.add(scaleFirst, subject, sample.firstFrameMs);
        for (std::size_t i = 0; i < paces.size(); ++i) {
          std::cerr << " " << format(sample.cpu[i], 2) << " % (" << paces[i].name << ")";
          samples.add(scaleCpu, subject + ", " + paces[i].name, sample.cpu[i]);
        }
        std::cerr << ", peak " << format(sample.peakMib, 1) << " MiB\n";
        samples.add(scalePeak, subject, sample.peakMib);
      }
    }
  }

  for (const auto& architecture : architectures) {
    const std::string program = architecture.programName();
    const std::string floor = architecture.floorName();
    const auto& programFirst = samples.of(firstFrame, program);
    const auto firstVsFloor = medianRatio(programFirst, {samples.of(firstFrame, floor)});
    table.add(firstFrame, program, programFirst, 1, firstVsFloor,
              "≤ " + format(kFirstFrameTarget, 2) +
                  "× floor: " + verdict(firstVsFloor.value_or(kNoRatio) <= kFirstFrameTarget));
    table.add(firstFrame, floor, samples.of(firstFrame, floor), 1, 1.0, "");

    const std::string programWaiting = program + ", start-up pace";
    const std::string floorIdle = floor + ", idle";
    const auto& waiting = samples.of(cpu, programWaiting);
    table.add(cpu, programWaiting, waiting, 2, std::nullopt,
              "≤ " + format(kWaitingCpuTarget, 1) +
                  " %: " + verdict(median(waiting) <= kWaitingCpuTarget));
    const std::string programStopped = program + ", stopped";
    const auto& stopped = samples.of(cpu, programStopped);
    table.add(cpu, programStopped, stopped, 2, std::nullopt,
              "≤ " + format(kWaitingCpuTarget, 1) +
                  " %: " + verdict(median(stopped) <= kWaitingCpuTarget));
    table.add(cpu, floorIdle, samples.of(cpu, floorIdle), 2, std::nullopt, "");
    for (const auto& part : {programCpu, wineserverCpu, xServerCpu}) {
      for (const auto& name : {programWaiting, programStopped}) {
        table.add(part, name, samples.of(part, name), 2, std::nullopt, "");
      }
    }
    for (const auto& name : {programWaiting, programStopped, floorIdle}) {
      table.add(servicesCpu, name, samples.of(servicesCpu, name), 2, std::nullopt, "");
    }

    const std::string fastest = program + ", fastest pace";
    table.add(pace, fastest, samples.of(pace, fastest), 1, std::nullopt, "");
    const double floorPeak = median(samples.of(peak, floorIdle + " (21 s)"));
    for (const auto& name : {fastest, programWaiting + " (21 s)", floorIdle + " (21 s)"}) {
      if (samples.has(peak, name)) {
        const double ratio = median(samples.of(peak, name)) / floorPeak;
        table.add(peak, name, samples.of(peak, name), 1, ratio,
                  name == fastest
                      ? "≤ " + format(kPeakTarget, 1) + "× floor: " + verdict(ratio <= kPeakTarget)
                      : "");
      }
    }

    // Scale 2 against scale 1, round by round; the ratios go in the Target column, the ratio
    // column being the floor's.
    const auto addByScale = [&](const std::string& measure, const std::string& at, int decimals,
                                std::optional<double> target) {
      const auto& plain = samples.of(measure, atScale(architecture, 1) + at);
      const auto& dense = samples.of(measure, atScale(architecture, kDenseScale) + at);
      table.add(measure, atScale(architecture, 1) + at, plain, decimals, std::nullopt, "");
      const auto ratio = medianRatio(dense, {plain});
      std::string said = format(ratio.value_or(kNoRatio), 2) + "× scale 1";
      if (target) {
        said = "≤ " + format(*target, 1) + "× scale 1 (" + format(ratio.value_or(kNoRatio), 2) +
               "×): " + verdict(ratio.value_or(kNoRatio) <= *target);
      }
      table.add(measure, atScale(architecture, kDenseScale) + at, dense, decimals, std::nullopt,
                said);
    };
    addByScale(scaleFirst, "", 1, std::nullopt);
    for (const auto& scalePace : paces) {
      addByScale(scaleCpu, ", " + scalePace.name, 2, std::nullopt);
    }
    addByScale(scalePeak, "", 1, kDensePeakTarget);

    for (const auto way : kWaysOut) {
      const std::string measure = wayOutMeasure(way) + " (ms)";
      for (const auto& subject : {program + ", start-up pause", fastest}) {
        const std::string key = wayOutMeasure(way) + "|" + subject;
        const int stays = stayed.contains(key) ? stayed.at(key) : 0;
        const bool any = samples.has(wayOutMeasure(way), subject);
        // Keys and clicks are handled in the event pass after the pause under way, as the
        // program is meant to; only the window manager's request is served during the pause.
        const bool waitsForThePause =
            way != WayOut::closeButton && subject.ends_with("start-up pause");
        const double limit = waitsForThePause ? secondsOf(kGoneTimeout) * 1000 : kGoneTargetMs;
        const bool met =
            stays == 0 && any && median(samples.of(wayOutMeasure(way), subject)) <= limit;
        std::string target = waitsForThePause
                                 ? "at the pause's end (≤ 5 s): input is handled after it"
                                 : "≤ " + format(kGoneTargetMs, 0) + " ms";
        if (stays > 0) {
          target += " (" + std::to_string(stays) + " stayed over " +
                    format(secondsOf(kGoneTimeout), 0) + " s)";
        }
        target += ": " + verdict(met);
        if (any) {
          table.add(measure, subject, samples.of(wayOutMeasure(way), subject), 1, std::nullopt,
                    target);
        } else {
          table.addRow({measure, subject, "—", "—", "", target});
        }
      }
    }

    for (const auto& row : paceRows.at(architecture.name)) {
      table.addRow({"Pass period, k = " + format(row.k, 0) + " (ms)", program,
                    format(row.meanMs, 3) + " (mean)",
                    format(row.minMs, 3) + "–" + format(row.maxMs, 3), "",
                    "expected " + format(row.askedMs, 3) + " ms" +
                        (row.askedMs >= kShortestPauseBeyondARefreshMs
                             ? ", off by " + format((row.meanMs / row.askedMs - 1) * 100, 2) + " %"
                             : ", or one display refresh if longer") +
                        " (" + std::to_string(row.passes) + " passes)"});
    }
  }
  table.print();
  return 0;
}

}  // namespace
}  // namespace morvane::bench

int main(int argc, char** argv) {
  using namespace morvane::bench;
  const std::string usage =
      std::string("usage: ") + argv[0] +
      " FRAMES_DIR (--arch NAME LOADER WINESERVER PREFIX DENSE_PREFIX PROGRAM "
      "FLOOR PACE_PROBE | --skip NAME REASON)...\n";
  if (argc < 2) {
    std::cerr << usage;
    return 2;
  }
  try {
    std::vector<Architecture> architectures;
    std::vector<Skipped> skipped;
    for (int i = 2; i < argc;) {
      const std::string option = argv[i];
      if (option == "--arch" && i + 8 < argc) {
        const auto prefix = [&](const char* folder) {
          return std::make_unique<WinePrefix>(
              WineSetup{.loader = argv[i + 2], .wineserver = argv[i + 3], .prefix = folder});
        };
        architectures.push_back(Architecture{.name = argv[i + 1],
                                             .prefix = prefix(argv[i + 4]),
                                             .densePrefix = prefix(argv[i + 5]),
                                             .program = argv[i + 6],
                                             .floor = argv[i + 7],
                                             .paceProbe = argv[i + 8]});
        i += 9;
      } else if (option == "--skip" && i + 2 < argc) {
        skipped.push_back({argv[i + 1], argv[i + 2]});
        i += 3;
      } else {
        std::cerr << usage;
        return 2;
      }
    }
    return run(argv[1], architectures, skipped);
  } catch (const std::exception& e) {
    std::cerr << argv[0] << ": " << e.what() << "\n";
    return 1;
  }
}

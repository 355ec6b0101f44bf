// Runs the program under Xvfb at the fastest pace for a given time, with random input every few
// seconds, samples the resident memory of the program and of the X server every second, and
// fails if either grows after the first minute by more than 1 %, if the program ends on its own,
// or if it does not end on Esc at the end. Prints the figures; writes every sample to a CSV file
// if one is named.
//
// Usage: morvane_soak PROGRAM FRAMES_DIR SECONDS [SAMPLES_CSV]
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/frame_matcher.h"
#include "support/proc_stats.h"
#include "support/x11_display.h"
#include "support/xvfb_server.h"

namespace morvane::soak {
namespace {

using namespace std::chrono_literals;
using testing::BurstEvent;
using testing::KeySymbol;
using testing::WindowId;
using Clock = std::chrono::steady_clock;

constexpr const char* kCaption =
    "Morvane                Use: SpaceBar + - / * mouse , .      ESC to Quit";
constexpr auto kWarmUp = 60s;
constexpr double kAllowedGrowth = 0.01;
constexpr unsigned kLeftButton = 1;
// Two presses closer than this in time make a double-click, which quits.
constexpr auto kApartFromDoubleClick = 700ms;
constexpr int kAreaWidth = 1018;
constexpr int kAreaHeight = 736;

struct Sample {
  double seconds;
  long programKib;
  long serverKib;
};

// Random input of every kind the program takes, save Esc and the double-click. Each action
// leaves the program in speed mode with the pointer at the top-left corner and a run going:
// the fastest pace.
class RandomInput {
 public:
  RandomInput(testing::X11Display& display, WindowId window, std::uint64_t seed)
      : display_(display), window_(window), random_(seed) {}

  int actions() const { return actions_; }

  void act() {
    ++actions_;
    switch (uniform(0, 3)) {
      case 0:
        typeKeys();
        break;
      case 1:
        wander();
        break;
      case 2:
        scrub();
        break;
      default:
        dragOutside();
        break;
    }
    display_.movePointerTo(window_, 0, 0);
    display_.typeKeysym(oneIn(2) ? XK_plus : XK_minus);
  }

 private:
  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool oneIn(int n) { return uniform(1, n) == 1; }

  void typeKeys() {
    constexpr std::array<KeySymbol, 12> kKeys = {XK_plus,        XK_minus,  XK_slash, XK_asterisk,
                                                 XK_space,       XK_period, XK_comma, XK_KP_Add,
                                                 XK_KP_Subtract, XK_a,      XK_Z,     XK_F5};
    for (int i = uniform(1, 5); i > 0; --i) {
      display_.typeKeysym(
          kKeys[static_cast<std::size_t>(uniform(0, static_cast<int>(kKeys.size()) - 1))]);
    }
  }

  std::vector<BurstEvent> moves(int lowest, int highest) {
    std::vector<BurstEvent> events;
    for (int i = uniform(1, 20); i > 0; --i) {
      events.push_back(BurstEvent::moveTo(uniform(lowest, highest), uniform(lowest, highest)));
    }
    return events;
  }

  void wander() { display_.sendAtOnce(window_, moves(0, kAreaHeight)); }

  // Each press at least kApartFromDoubleClick after the one before.
  void press() {
    std::this_thread::sleep_until(lastPress_ + kApartFromDoubleClick);
    display_.pressButton(kLeftButton);
    lastPress_ = Clock::now();
  }

  void click() {
    display_.movePointerTo(window_, uniform(0, kAreaWidth - 1), uniform(0, kAreaHeight - 1));
    press();
    display_.releaseButton(kLeftButton);
  }

  // Scrub mode, some moves, and speed mode again.
  void scrub() {
    click();
    display_.sendAtOnce(window_, moves(0, kAreaHeight));
    click();
  }

  // With the button held the window follows the pointer anywhere on the screen, and beyond
  // the window's edges; released outside, it is no click.
  void dragOutside() {
    display_.movePointerTo(window_, uniform(0, kAreaWidth - 1), uniform(0, kAreaHeight - 1));
    press();
    display_.sendAtOnce(window_, moves(-200, 1200));
    display_.movePointerTo(window_, kAreaWidth + 100, kAreaHeight + 100);
    display_.releaseButton(kLeftButton);
  }

  testing::X11Display& display_;
  WindowId window_;
  std::mt19937_64 random_;
  Clock::time_point lastPress_{};
  int actions_ = 0;
};

struct Growth {
  long atWarmUp = 0;
  long atEnd = 0;
  long highestAfter = 0;
  double fraction() const {
    return static_cast<double>(highestAfter - atWarmUp) / static_cast<double>(atWarmUp);
  }
};

Growth growthOf(const std::vector<Sample>& samples, long Sample::*field) {
  Growth growth;
  for (const Sample& sample : samples) {
    if (sample.seconds < std::chrono::duration<double>(kWarmUp).count()) {
      continue;
    }
    if (growth.atWarmUp == 0) {
      growth.atWarmUp = sample.*field;
    }
    growth.highestAfter = std::max(growth.highestAfter, sample.*field);
    growth.atEnd = sample.*field;
  }
  return growth;
}

std::string minutes(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(seconds) / 60,
                static_cast<int>(seconds) % 60);
  return text;
}

int run(const std::string& program, const std::string& framesDir, int seconds,
        const std::optional<std::string>& csvPath) {
  if (seconds <= std::chrono::duration_cast<std::chrono::seconds>(kWarmUp).count()) {
    throw std::invalid_argument("the soak must outlast its first minute");
  }
  testing::XvfbServer server;
  testing::X11Display display(server.display());
  testing::ChildProcess viewer(program, {}, {{"DISPLAY", server.display()}});
  const auto window = display.findWindowByTitle(kCaption, 20s);
  if (!window) {
    throw std::runtime_error("no window titled with the caption: " + viewer.capturedStderr());
  }
  // The pointer counts only once start-up has set the start-up pace, after frame 0.
  const testing::FrameMatcher frames(framesDir);
  if (!testing::waitForFrame(
          display, *window, frames,
          [](const testing::FrameMatch& m) {
            return m.meanAbsoluteDifference < 0.01 && m.index > 0;
          },
          20s)) {
    throw std::runtime_error("the animation never started");
  }
  display.movePointerTo(*window, 0, 0);

  const std::uint64_t seed = std::random_device{}();
  RandomInput input(display, *window, seed);
  std::mt19937 pauses(static_cast<unsigned>(seed));
  std::vector<Sample> samples;
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  auto nextSample = start;
  auto nextInput = start + 2s;
  std::cerr << "soak: " << seconds << " s at the fastest pace, random input seed " << seed << "\n";
  while (nextSample <= end) {
    std::this_thread::sleep_until(std::min(nextSample, nextInput));
    if (const auto status = viewer.waitForExit(0ms)) {
      throw std::runtime_error("the program ended on its own (" + status->describe() +
                               "): " + viewer.capturedStderr());
    }
    const auto now = Clock::now();
    if (now >= nextSample) {
      samples.push_back({std::chrono::duration<double>(now - start).count(),
                         testing::residentKib(viewer.pid()), testing::residentKib(server.pid())});
      nextSample += 1s;
    }
    if (now >= nextInput) {
      input.act();
      nextInput = Clock::now() +
                  std::chrono::milliseconds(std::uniform_int_distribution<int>(2000, 5000)(pauses));
    }
  }

  // Proof of the pace: the frames seen to change in one second of grabbing.
  int changes = 0;
  const auto watchEnd = Clock::now() + 1s;
  int shown = frames.identify(display.grabRgb(*window)).index;
  while (Clock::now() < watchEnd) {
    const int now = frames.identify(display.grabRgb(*window)).index;
    changes += now != shown ? 1 : 0;
    shown = now;
  }
  const double cpuSeconds = testing::cpuSeconds(viewer.pid());

  const auto escape = Clock::now();
  display.typeKeysym(XK_Escape);
  const auto status = viewer.waitForExit(5s);
  const double escapeSeconds = std::chrono::duration<double>(Clock::now() - escape).count();

  if (csvPath) {
    std::ofstream csv(*csvPath);
    csv << "seconds,program_kib,server_kib\n";
    for (const Sample& s : samples) {
      csv << s.seconds << "," << s.programKib << "," << s.serverKib << "\n";
    }
  }
  const Growth programGrowth = growthOf(samples, &Sample::programKib);
  const Growth serverGrowth = growthOf(samples, &Sample::serverKib);
  const double lasted = samples.back().seconds;
  std::printf("soak: %s at the fastest pace, %d random inputs, %zu samples\n",
              minutes(lasted).c_str(), input.actions(), samples.size());
  std::printf(
      "soak: the program used %.1f s of processor time (%.1f %%); %d frame changes seen "
      "in the last second\n",
      cpuSeconds, 100 * cpuSeconds / lasted, changes);
  std::printf("| Resident memory | at 1:00 | at %s | highest after 1:00 | growth |\n",
              minutes(lasted).c_str());
  std::printf("| --- | --- | --- | --- | --- |\n");
  for (const auto& [name, growth] :
       {std::pair{"program", programGrowth}, std::pair{"X server", serverGrowth}}) {
    std::printf("| %s | %ld KiB | %ld KiB | %ld KiB | %+.2f %% |\n", name, growth.atWarmUp,
                growth.atEnd, growth.highestAfter, 100 * growth.fraction());
  }

  bool failed = false;
  for (const auto& [name, growth] :
       {std::pair{"program", programGrowth}, std::pair{"X server", serverGrowth}}) {
    if (growth.fraction() > kAllowedGrowth) {
      std::printf("soak: FAILED: the %s's memory grew after the first minute\n", name);
      failed = true;
    }
  }
  if (!status || status->code != 0) {
    std::printf("soak: FAILED: Esc did not end the program (%s)\n",
                status ? status->describe().c_str() : "still running after 5 s");
    failed = true;
  } else {
    std::printf("soak: Esc ended the program in %.3f s\n", escapeSeconds);
  }
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace morvane::soak

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s PROGRAM FRAMES_DIR SECONDS [SAMPLES_CSV]\n", argv[0]);
    return 2;
  }
  try {
    return morvane::soak::run(argv[1], argv[2], std::stoi(argv[3]),
                              argc == 5 ? std::optional<std::string>(argv[4]) : std::nullopt);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "soak: FAILED: %s\n", error.what());
    return 1;
  }
}

/*
 * Times four responses of a running program to its window system. Each measurement builds a fresh
 * X server, a probe connection and the program, and waits until frame 1 is on the screen; only
 * then does it act and start its clock. Where the window survives, the picture tells whether the
 * pause was still going on; where the program exits, the time since frame 1 tells it. A missing
 * response or a wrong exit status ends in an exception rather than a result.
 */
#include "pause_response.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

#include "ms_since.h"
#include "program_window.h"
#include "support/x11_display.h"
#include "support/xvfb_server.h"

namespace morvane::bench {

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Long enough to see a response that waits for the end of the pause.
constexpr auto kResponseTimeout = 10s;
// Xvfb at depth 24 shows the program's decoded pixels unchanged.
constexpr double kExactMatch = 0.01;
// Where the cover lies over the program's window, in the window's coordinates.
constexpr testing::Region kCovered{.x = 100, .y = 100, .width = 400, .height = 300};
// The start-up run goes forward: frame 2 follows the pause after frame 1.
constexpr int kFrameDuringThePause = 1;
constexpr int kFrameAfterThePause = 2;

// The program in its own X server, showing frame 1 at the start of its start-up pause.
struct ProgramInThePause {
  ProgramInThePause(const Subject& program, const testing::FrameMatcher& frames) : matcher(frames) {
    // This comes before the start because the pointer's place over the window can set the pause,
    // and the measurements count on the start-up pause.
    parkPointer(*probe);
    started = startAndWaitForFirstFrame(program, server.display(), *probe, matcher);
    const auto shown = testing::waitForFrame(
        *probe, started.window, matcher,
        [](const testing::FrameMatch& m) {
          return m.index == kFrameDuringThePause && m.meanAbsoluteDifference < kExactMatch;
        },
        kStartUpPause);
    if (!shown) {
      throw std::runtime_error("the program did not go on to frame 1; its stderr:\n" +
                               started.child->capturedStderr());
    }
    // Taken once frame 1 has been seen, so it is never earlier than the picture itself;
    // pauseHasEnded counts five seconds from here.
    frameOneSeen = SteadyClock::now();
  }

  // Judges by the picture, so it needs both the probe and the program's window to be there still.
  bool stillShowsFrameOne() {
    const auto match = matcher.identify(probe->grabRgb(started.window));
    return match.index == kFrameDuringThePause && match.meanAbsoluteDifference < kExactMatch;
  }

  // Judges by the clock alone, which still works after the program has exited or the server is
  // gone.
  bool pauseHasEnded() const { return SteadyClock::now() - frameOneSeen >= kStartUpPause; }

  // Interning an atom waits for the server's reply, so callers do it before they start their
  // clock.
  Atom atom(const char* name) const { return XInternAtom(probe->native(), name, False); }

  // Sends without a round trip, so that the response is timed from the request.
  void sendProtocolMessage(Atom protocol) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = started.window;
    event.xclient.message_type = wmProtocols;
    event.xclient.format = 32;
    // For a WM_PROTOCOLS message the first value names the protocol, the second is the timestamp.
    // The third is the window, by which answerPing recognises the answer.
    event.xclient.data.l[0] = static_cast<long>(protocol);
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = static_cast<long>(started.window);
    // With an empty event mask the server sends the event to the client that created the window.
    XSendEvent(probe->native(), started.window, False, NoEventMask, &event);
    // Without the flush the request could stay in Xlib's buffer while the clock runs.
    XFlush(probe->native());
  }

  testing::ExitStatus waitForExit() {
    const auto status = started.child->waitForExit(kResponseTimeout);
    if (!status) {
      throw std::runtime_error("the program was still running 10 s later");
    }
    return *status;
  }

  const testing::FrameMatcher& matcher;
  // Members are set up in this order: the probe connects to the server, and wmProtocols is
  // interned through the probe. Destruction runs backwards, so the server goes after the probe and
  // the program's handle.
  testing::XvfbServer server;
  // Held by pointer so that noticeLostServer can close the connection while the rest of the run
  // lives on.
  std::unique_ptr<testing::X11Display> probe =
      std::make_unique<testing::X11Display>(server.display());
  Atom wmProtocols = atom("WM_PROTOCOLS");
  FirstFrame started;
  SteadyClock::time_point frameOneSeen;
};

// Mean over the region's bytes of |seen - frame|.
double differenceInRegion(const testing::RgbImage& seen, const testing::RgbImage& frame,
                          testing::Region region) {
  uint64_t total = 0;
  for (int y = 0; y < region.height; ++y) {
    // The seen image holds only the region, so its rows start at 0, while the frame is a whole
    // picture. In a frame 1018 pixels wide, row 0 of kCovered starts at byte (100 x 1018 + 100) x
    // 3 = 305700.
    const uint8_t* seenRow = seen.rgb.data() + static_cast<size_t>(y) * region.width * 3;
    const uint8_t* frameRow =
        frame.rgb.data() + (static_cast<size_t>(region.y + y) * frame.width + region.x) * 3;
    for (int x = 0; x < region.width * 3; ++x) {
      total += static_cast<uint64_t>(std::abs(int{seenRow[x]} - int{frameRow[x]}));
    }
  }
  // kCovered has 400 x 300 x 3 = 360000 bytes, so a mean below kExactMatch means a total below
  // 3600.
  return static_cast<double>(total) / (static_cast<double>(region.width) * region.height * 3);
}

PauseResponse repaintUncoveredPart(ProgramInThePause& run) {
  Display* x = run.probe->native();
  // The cover is a child of the root window, so its place is the program window's root position
  // plus the offset in kCovered.
  const auto [left, top] = run.probe->rootPosition(run.started.window);
  const int screen = DefaultScreen(x);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(x, screen);
  const Window cover = XCreateWindow(
      x, RootWindow(x, screen), left + kCovered.x, top + kCovered.y,
      static_cast<unsigned>(kCovered.width), static_cast<unsigned>(kCovered.height), 0,
      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(x, cover);
  // The cover must be mapped before the check below grabs the screen.
  run.probe->sync();
  const auto shows = [&run](int frame) {
    return differenceInRegion(run.probe->grabRgb(run.started.window, kCovered),
                              run.matcher.frame(frame), kCovered) < kExactMatch;
  };
  // If the cover did not hide frame 1, the first look after unmapping would pass for an instant
  // repaint.
  if (shows(kFrameDuringThePause)) {
    throw std::runtime_error("the cover does not show over the program's window");
  }

  // The window has no background, so the cover's pixels stay until the program puts the picture
  // there again.
  const auto start = SteadyClock::now();
  XUnmapWindow(x, cover);
  XFlush(x);
  while (SteadyClock::now() - start < kResponseTimeout) {
    if (shows(kFrameDuringThePause)) {
      return {.ms = msSince(start), .duringThePause = true};
    }
    // Frame 2 here means that the part was filled only by the next picture, after the pause.
    if (shows(kFrameAfterThePause)) {
      return {.ms = msSince(start), .duringThePause = false};
    }
    std::this_thread::sleep_for(1ms);
  }
  throw std::runtime_error("the uncovered part was not painted again within 10 s");
}

PauseResponse answerPing(ProgramInThePause& run) {
  Display* x = run.probe->native();
  const Atom ping = run.atom("_NET_WM_PING");
  // The answer goes to the root window, where a window manager listens for it.
  XSelectInput(x, run.probe->root(), SubstructureNotifyMask);
  // The selection must be in force before the ping goes out, or a quick answer could be missed.
  run.probe->sync();
  const auto start = SteadyClock::now();
  run.sendProtocolMessage(ping);
  while (SteadyClock::now() - start < kResponseTimeout) {
    // XNextEvent would block without a limit, so an empty queue leads to a wait of about 1 ms on
    // the socket and then a new look at the deadline.
    if (XPending(x) == 0) {
      pollfd connection{ConnectionNumber(x), POLLIN, 0};
      poll(&connection, 1, 1);
      continue;
    }
    XEvent event;
    XNextEvent(x, &event);
    // Selecting on the root window also brings in events about its children, so the answer is
    // picked out by type, protocol and the program's window.
    if (event.type == ClientMessage && event.xclient.window == run.probe->root() &&
        static_cast<Atom>(event.xclient.data.l[0]) == ping &&
        static_cast<Window>(event.xclient.data.l[2]) == run.started.window) {
      // Read before the frame check, whose screen grab would otherwise count as response time.
      const double ms = msSince(start);
      return {.ms = ms, .duringThePause = run.stillShowsFrameOne()};
    }
  }
  throw std::runtime_error("no answer to the ping within 10 s");
}

PauseResponse closeWindow(ProgramInThePause& run) {
  const Atom deleteWindow = run.atom("WM_DELETE_WINDOW");
  const auto start = SteadyClock::now();
  run.sendProtocolMessage(deleteWindow);
  const auto status = run.waitForExit();
  const double ms = msSince(start);
  if (status.code != 0) {
    throw std::runtime_error("the close button ended the program with " + status.describe() +
                             "; its stderr:\n" + run.started.child->capturedStderr());
  }
  return {.ms = ms, .duringThePause = !run.pauseHasEnded()};
}

PauseResponse noticeLostServer(ProgramInThePause& run) {
  // Xlib ends a process whose connection breaks, so the probe lets go first.
  run.probe.reset();
  const auto start = SteadyClock::now();
  // SIGKILL cannot be caught, so the server ends without any orderly shutdown and the program just
  // finds its connection broken.
  if (kill(run.server.pid(), SIGKILL) != 0) {
    throw std::runtime_error("cannot kill the X server");
  }
  // The probe is gone from here on, so only the members of run that do without it may be used.
  const auto status = run.waitForExit();
  const double ms = msSince(start);
  if (status.code != 1) {
    throw std::runtime_error("losing the X server ended the program with " + status.describe() +
                             "; its stderr:\n" + run.started.child->capturedStderr());
  }
  return {.ms = ms, .duringThePause = !run.pauseHasEnded()};
}

}  // namespace

std::string describe(PauseAction action) {
  switch (action) {
    case PauseAction::repaintUncoveredPart:
      return "morvane, uncovered part repainted";
    case PauseAction::answerPing:
      return "morvane, _NET_WM_PING answered";
    case PauseAction::closeWindow:
      return "morvane, WM_DELETE_WINDOW: exit 0";
    case PauseAction::noticeLostServer:
      return "morvane, X server killed: exit 1";
  }
  return "";
}

PauseResponse measurePauseResponse(PauseAction action, const Subject& program,
                                   const testing::FrameMatcher& matcher) {
  // Each call gets its own server and program, since two of the actions end the program.
  ProgramInThePause run(program, matcher);
  switch (action) {
    case PauseAction::repaintUncoveredPart:
      return repaintUncoveredPart(run);
    case PauseAction::answerPing:
      return answerPing(run);
    case PauseAction::closeWindow:
      return closeWindow(run);
    case PauseAction::noticeLostServer:
      return noticeLostServer(run);
  }
  return {};
}

}  // namespace morvane::bench

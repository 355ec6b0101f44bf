/*
 * Runs the support helpers against real child processes and X servers. The X tests use two
 * connections: X11Display plays the tester, and TestWindow is a separate client playing the
 * program, so whatever one side does has to reach the other through the server. For pictures,
 * SyntheticFrames writes JPEG files, a FrameMatcher is built on their folder, TestWindow paints
 * one of its frames, and the grab has to match that frame exactly. Nothing orders the two
 * connections by itself, so TestWindow syncs after it changes something, and expected events are
 * polled for with a time limit.
 */
#include <gtest/gtest.h>

// Xlib after GoogleTest: Xlib's macros None and Bool clash with GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "support/child_process.h"
#include "support/frame_matcher.h"
#include "support/loopback_tcp_display.h"
#include "support/x11_display.h"
#include "support/xvfb_server.h"

namespace morvane::testing {
namespace {

using std::chrono::milliseconds;

// Smaller than the 1024x768 frames, so the window shows only the top left part of a frame.
constexpr int kWindowWidth = 1018;
constexpr int kWindowHeight = 736;
constexpr const char* kTitle =
    "Morvane                Use: SpaceBar + - / * mouse , .      ESC to Quit";

TEST(ChildProcess, ReportsExitCodeAndCapturesStderr) {
  ChildProcess child("sh", {"-c", "echo oops >&2; exit 3"});
  const auto status = child.waitForExit(milliseconds(5000));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, (ExitStatus{.code = 3, .signal = std::nullopt}));
  EXPECT_EQ(child.capturedStderr(), "oops\n");
}

TEST(ChildProcess, CapturesStdoutApartFromStderr) {
  ChildProcess child("sh", {"-c", "echo out; echo err >&2"});
  ASSERT_TRUE(child.waitForExit(milliseconds(5000)).has_value());
  EXPECT_EQ(child.capturedStdout(), "out\n");
  EXPECT_EQ(child.capturedStderr(), "err\n");
}

// Reads the third field of the stat file, the process state. A zombie counts as gone, since it has
// ended and merely waits for its parent to collect it. Splitting at blanks works only for a
// program name without spaces, such as sleep.
bool isGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField;
  std::string name;
  std::string state;
  stat >> pidField >> name >> state;
  return !stat || state == "Z";
}

// A forked process plays the test that dies: it starts the sleeper, passes the sleeper's pid back
// through a pipe and ends at once. The sleeper would run for 30 s, so finding it gone within 5 s
// shows that it ended along with its starter.
TEST(ChildProcess, DiesWithTheProcessThatStartedIt) {
  int pidPipe[2];
  ASSERT_EQ(pipe(pidPipe), 0);
  const pid_t starter = fork();
  if (starter == 0) {
    // Ends without running destructors, as a crashed or killed test would.
    ChildProcess child("sleep", {"30"});
    const pid_t pid = child.pid();
    [[maybe_unused]] const auto written = write(pidPipe[1], &pid, sizeof pid);
    _exit(0);
  }
  // With the parent's own write end closed, the read below can meet end of file once no other
  // process holds the pipe, instead of waiting on itself.
  close(pidPipe[1]);
  pid_t sleeper = 0;
  ASSERT_EQ(read(pidPipe[0], &sleeper, sizeof sleeper), static_cast<ssize_t>(sizeof sleeper));
  close(pidPipe[0]);
  // The starter has surely ended from here on, so the 5 s count only the time the sleeper takes to
  // follow it.
  waitpid(starter, nullptr, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!isGone(sleeper) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_TRUE(isGone(sleeper));
}

TEST(ChildProcess, ReportsTheSignalThatEndedIt) {
  // $$ is the shell's own pid, so the process being waited for is itself ended by the signal and
  // has no exit code of its own choosing.
  ChildProcess child("sh", {"-c", "kill -SEGV $$"});
  const auto status = child.waitForExit(milliseconds(5000));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->signal, SIGSEGV) << status->describe();
}

// The checks run inside the child, and exit code 0 needs both at once: the DISPLAY passed in and
// the variable inherited from this process.
TEST(ChildProcess, AddsTheGivenEnvironmentToItsOwn) {
  setenv("MORVANE_SUPPORT_TEST_INHERITED", "yes", 1);
  ChildProcess child(
      "sh", {"-c", R"(test "$DISPLAY" = ":42" && test "$MORVANE_SUPPORT_TEST_INHERITED" = yes)"},
      {{"DISPLAY", ":42"}});
  const auto status = child.waitForExit(milliseconds(5000));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
}

TEST(ChildProcess, TimesOutOnARunningChildAndStopsItWhenDestroyed) {
  const auto start = std::chrono::steady_clock::now();
  {
    ChildProcess child("sleep", {"30"});
    EXPECT_FALSE(child.waitForExit(milliseconds(50)).has_value());
  }
  // The child would sleep for 30 s, so leaving the block within 5 s shows that the destructor
  // ended it rather than waiting for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// WestonSession depends on this exception type to report that weston could not be started.
TEST(ChildProcess, ThrowsWhenTheExecutableIsMissing) {
  EXPECT_THROW(ChildProcess("/nonexistent/morvane-support-test", {}), std::system_error);
}

// Writes 24 distinct 1024x768 JPEG frames, named as the program's are, into a fresh folder.
class SyntheticFrames {
 public:
  // JPEG is lossy, so the tests compare grabs with matcher.frame() and not with the pixels
  // computed here.
  SyntheticFrames() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane-frames-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    folder_ = pattern;
    std::unique_ptr<void, decltype(&tjDestroy)> encoder(tjInitCompress(), tjDestroy);
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    std::vector<unsigned char> rgb(kWidth * kHeight * 3);
    for (int index = 0; index < FrameMatcher::kFrameCount; ++index) {
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          unsigned char* pixel = &rgb[(y * kWidth + x) * 3];
          // Each index adds 10 to red and swaps the squares of the blue checkerboard, so any two
          // neighbouring frames differ at every pixel. The top left pixel has red 0 and blue 0 in
          // frame 0, and red 10 and blue 200 in frame 1. Sums above 255 wrap around.
          pixel[0] = static_cast<unsigned char>(x / 4 + index * 10);
          pixel[1] = static_cast<unsigned char>(y / 3);
          pixel[2] = static_cast<unsigned char>(((x / 64 + y / 64 + index) % 2) * 200);
        }
      }
      // Given a null buffer, the compressor allocates one itself, which is why it is released with
      // tjFree.
      unsigned char* jpeg = nullptr;
      unsigned long size = 0;
      if (tjCompress2(encoder.get(), rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size,
                      TJSAMP_420, 90, 0) != 0) {
        throw std::runtime_error(tjGetErrorStr2(encoder.get()));
      }
      char name[32];
      // The index is padded to two digits: 5 gives frame05.jpg.
      std::snprintf(name, sizeof name, "frame%02d.jpg", index);
      std::ofstream(folder_ / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
      tjFree(jpeg);
    }
  }
  ~SyntheticFrames() { std::filesystem::remove_all(folder_); }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// A plain Xlib client on its own connection, standing in for the program: one window at (100, 50)
// that records its input events.
class TestWindow {
 public:
  explicit TestWindow(const std::string& displayName)
      : display_(XOpenDisplay(displayName.c_str())) {
    if (display_ == nullptr) {
      throw std::runtime_error("cannot open " + displayName);
    }
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 100, 50, kWindowWidth,
                                  kWindowHeight, 0, 0, BlackPixel(display_, screen));
    const Atom netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8String = XInternAtom(display_, "UTF8_STRING", False);
    XChangeProperty(display_, window_, netWmName, utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kTitle),
                    static_cast<int>(std::char_traits<char>::length(kTitle)));
    // Chosen before the window is mapped; otherwise the Expose event awaited below could be
    // missed.
    XSelectInput(display_, window_,
                 ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                     PointerMotionMask | StructureNotifyMask);
    XMapWindow(display_, window_);
    // Once Expose has arrived the window is on screen. Anything painted before that would be lost,
    // as nothing here repaints it.
    nextEvent(Expose);
  }
  ~TestWindow() { XCloseDisplay(display_); }

  Window window() const { return window_; }
  Display* display() const { return display_; }

  // Paints the top left part of `frame`, which must be at least as large as the window. Pixels are
  // packed as 0x00RRGGBB, the layout grabRgb accepts, so red 16, green 32, blue 48 becomes
  // 0x00102030 and has to come back as the same three bytes.
  void show(const RgbImage& frame) {
    std::vector<uint32_t> pixels(kWindowWidth * kWindowHeight);
    for (int y = 0; y < kWindowHeight; ++y) {
      for (int x = 0; x < kWindowWidth; ++x) {
        const uint8_t* rgb = &frame.rgb[(y * frame.width + x) * 3];
        pixels[y * kWindowWidth + x] = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
      }
    }
    XImage* image =
        XCreateImage(display_, DefaultVisual(display_, DefaultScreen(display_)), 24, ZPixmap, 0,
                     reinterpret_cast<char*>(pixels.data()), kWindowWidth, kWindowHeight, 32, 0);
    XPutImage(display_, window_, DefaultGC(display_, DefaultScreen(display_)), image, 0, 0, 0, 0,
              kWindowWidth, kWindowHeight);
    // Once this returns the server has painted the picture, so a grab on another connection sees
    // it.
    XSync(display_, False);
    image->data = nullptr;  // owned by `pixels`
    XDestroyImage(image);
  }

  // The next event of `type` for the window, skipping others; fails the test after 5 s.
  XEvent nextEvent(int type) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    XEvent event{};
    // Events of other types stay in the queue for later calls. This means that calls for different
    // types say nothing about the order in which those events arrived.
    while (!XCheckTypedWindowEvent(display_, window_, type, &event)) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "no event of type " << type << " within 5 s";
        return event;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    return event;
  }

 private:
  Display* display_;
  Window window_ = None;
};

// The members are built in this order and destroyed in reverse: the server has to run before
// either connection opens and must outlive both.
class X11SupportTest : public ::testing::Test {
 protected:
  XvfbServer server_;
  X11Display display_{server_.display()};
  TestWindow testWindow_{server_.display()};
};

TEST_F(X11SupportTest, FindsTheWindowByItsExactUtf8Title) {
  const auto found = display_.findWindowByTitle(kTitle, milliseconds(2000));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, testWindow_.window());
  EXPECT_EQ(display_.title(*found), kTitle);
  EXPECT_EQ(display_.clientSize(*found),
            (WindowSize{.width = kWindowWidth, .height = kWindowHeight}));
  EXPECT_EQ(display_.rootPosition(*found), std::make_pair(100, 50));
  // "Morvane" is only the beginning of the caption, so a search by prefix would wrongly succeed.
  // The timeout is short because a failing search uses all of it.
  EXPECT_FALSE(display_.findWindowByTitle("Morvane", milliseconds(20)).has_value());
}

TEST_F(X11SupportTest, ListsTheViewableTopLevelWindows) {
  EXPECT_EQ(display_.viewableTopLevelWindows(), std::vector<WindowId>{testWindow_.window()});
  XUnmapWindow(testWindow_.display(), testWindow_.window());
  // Requests on two connections have no order between them; the sync completes the unmapping
  // before the other connection lists the windows.
  XSync(testWindow_.display(), False);
  EXPECT_TRUE(display_.viewableTopLevelWindows().empty());
}

TEST_F(X11SupportTest, FindsAWindowNamedOnlyByWmName) {
  XStoreName(testWindow_.display(), testWindow_.window(), "plain name");
  // The lookup prefers _NET_WM_NAME, so it has to go before WM_NAME is consulted.
  XDeleteProperty(testWindow_.display(), testWindow_.window(),
                  XInternAtom(testWindow_.display(), "_NET_WM_NAME", False));
  XSync(testWindow_.display(), False);
  EXPECT_EQ(display_.findWindowByTitle("plain name", milliseconds(2000)), testWindow_.window());
}

TEST_F(X11SupportTest, IdentifiesTheFrameAWindowShowsExactly) {
  SyntheticFrames frames;
  const FrameMatcher matcher(frames.folder());
  // Nothing has been painted yet, so the grab shows the window's black background.
  EXPECT_TRUE(isAllBlack(display_.grabRgb(testWindow_.window())));

  testWindow_.show(matcher.frame(5));
  const auto grabbed = display_.grabRgb(testWindow_.window());
  ASSERT_EQ(grabbed.width, kWindowWidth);
  ASSERT_EQ(grabbed.height, kWindowHeight);
  EXPECT_FALSE(isAllBlack(grabbed));
  const auto match = matcher.identify(grabbed);
  EXPECT_EQ(match.index, 5);
  // The difference can be exactly zero because a 24-bit window keeps all eight bits of each
  // channel.
  EXPECT_EQ(match.meanAbsoluteDifference, 0.0);

  testWindow_.show(matcher.frame(17));
  const auto seen = waitForFrame(
      display_, testWindow_.window(), matcher,
      [](const FrameMatch& m) { return m.index == 17 && m.meanAbsoluteDifference == 0.0; },
      milliseconds(2000));
  EXPECT_TRUE(seen.has_value());
}

TEST_F(X11SupportTest, GrabsARegionOfAWindow) {
  SyntheticFrames frames;
  const FrameMatcher matcher(frames.folder());
  testWindow_.show(matcher.frame(3));
  const auto region =
      display_.grabRgb(testWindow_.window(), {.x = 10, .y = 20, .width = 4, .height = 2});
  ASSERT_EQ(region.rgb.size(), 4u * 2u * 3u);
  const auto& frame = matcher.frame(3);
  // The window shows the frame unscaled from its corner, so pixel (x, y) of the region is pixel
  // (10 + x, 20 + y) of the frame: (3, 1) is (13, 21). The region's rows are 4 pixels long, while
  // the frame's have the frame's own width.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(region.rgb[(y * 4 + x) * 3 + c],
                  frame.rgb[((20 + y) * frame.width + 10 + x) * 3 + c]);
      }
    }
  }
}

TEST_F(X11SupportTest, RejectsAPictureLargerThanTheFrames) {
  SyntheticFrames frames;
  const FrameMatcher matcher(frames.folder());
  // One pixel wider than the 1024 of the frames. The height of 1 fits, so only the width can be
  // the reason for the exception.
  RgbImage tooWide{.width = 1025, .height = 1, .rgb = std::vector<uint8_t>(1025 * 3)};
  EXPECT_THROW(matcher.identify(tooWide), std::invalid_argument);
}

// XLookupString applies the modifiers recorded in the event, so a key gives its shifted keysym
// only if Shift was down at that moment. It takes a pointer to a non-const event, hence the
// reference.
KeySym keysymOf(XKeyEvent& event) {
  KeySym keysym = NoSymbol;
  char text[8];
  XLookupString(&event, text, sizeof text, &keysym, nullptr);
  return keysym;
}

TEST_F(X11SupportTest, TypesAShiftedKeysymWithShiftHeld) {
  display_.typeKeysym(XK_plus);
  // Shift is a key of its own, so its press arrives first and has to be taken out of the queue
  // before that of the plus key.
  XEvent shift = testWindow_.nextEvent(KeyPress);
  EXPECT_EQ(keysymOf(shift.xkey), static_cast<KeySym>(XK_Shift_L));
  XEvent event = testWindow_.nextEvent(KeyPress);
  EXPECT_TRUE(event.xkey.state & ShiftMask);
  EXPECT_EQ(keysymOf(event.xkey), static_cast<KeySym>(XK_plus));
}

TEST_F(X11SupportTest, TypesAnUnshiftedKeysymWithoutShift) {
  display_.typeKeysym(XK_space);
  XEvent event = testWindow_.nextEvent(KeyPress);
  EXPECT_FALSE(event.xkey.state & ShiftMask);
  EXPECT_EQ(keysymOf(event.xkey), static_cast<KeySym>(XK_space));
}

TEST_F(X11SupportTest, TypesAKeysymNoKeyCarries) {
  // Keycode 0 means that no key carries the keysym, so typing it has to go through
  // bindToSpareKeycode.
  ASSERT_EQ(XKeysymToKeycode(display_.native(), XK_Greek_alpha), 0)
      << "the test needs a keysym the default keyboard lacks";
  display_.typeKeysym(XK_Greek_alpha);
  // The second call has to reuse the binding made by the first, through reboundKeysyms_.
  display_.typeKeysym(XK_Greek_alpha);
  for (int i = 0; i < 2; ++i) {
    XEvent event = testWindow_.nextEvent(KeyPress);
    EXPECT_EQ(keysymOf(event.xkey), static_cast<KeySym>(XK_Greek_alpha));
  }
}

TEST_F(X11SupportTest, MovesThePointerInWindowCoordinatesAndClicks) {
  display_.movePointerTo(testWindow_.window(), 10, 20);
  // The pointer went to (110, 70) on the root window, and the server reports it relative to the
  // window at (100, 50), which gives (10, 20) again.
  const XEvent motion = testWindow_.nextEvent(MotionNotify);
  EXPECT_EQ(motion.xmotion.x, 10);
  EXPECT_EQ(motion.xmotion.y, 20);

  display_.click(Button1);
  const XEvent press = testWindow_.nextEvent(ButtonPress);
  EXPECT_EQ(press.xbutton.button, static_cast<unsigned>(Button1));
  EXPECT_EQ(press.xbutton.x, 10);
  const XEvent release = testWindow_.nextEvent(ButtonRelease);
  EXPECT_EQ(release.xbutton.button, static_cast<unsigned>(Button1));
}

TEST_F(X11SupportTest, SendsABurstOfMovesAndKeysInOrder) {
  // Moves and keys alternate, and "+" needs Shift around it, so the burst holds more key events
  // than the two keys named here.
  display_.sendAtOnce(testWindow_.window(),
                      {BurstEvent::moveTo(1, 2), BurstEvent::key(XK_plus), BurstEvent::moveTo(3, 4),
                       BurstEvent::key(XK_a), BurstEvent::moveTo(5, 700)});
  std::vector<std::string> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (seen.size() < 5 && std::chrono::steady_clock::now() < deadline) {
    XEvent event{};
    // Takes key presses and moves in the order they arrived, which nextEvent cannot show as it
    // looks for one type at a time.
    if (!XCheckWindowEvent(testWindow_.display(), testWindow_.window(),
                           KeyPressMask | PointerMotionMask, &event)) {
      std::this_thread::sleep_for(milliseconds(1));
      continue;
    }
    if (event.type == MotionNotify) {
      seen.push_back(std::to_string(event.xmotion.x) + "," + std::to_string(event.xmotion.y));
    } else {
      // XLookupString does not terminate its text; the zeroed array and the byte held back from it
      // do.
      char typed[4] = {};
      // Shift, held for "+", types nothing.
      if (XLookupString(&event.xkey, typed, sizeof typed - 1, nullptr, nullptr) > 0) {
        seen.push_back(typed);
      }
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1,2", "+", "3,4", "a", "5,700"}));
}

TEST_F(X11SupportTest, ReportsXErrorsAsExceptions) {
  // No window has this id, so the server answers with an error, which the handler records and
  // clientSize throws after its sync.
  EXPECT_THROW(display_.clientSize(0x1fffffff), X11Error);
  // The connection stays usable.
  EXPECT_EQ(display_.clientSize(testWindow_.window()).width, kWindowWidth);
}

TEST(OddServer, WithoutSharedMemoryIsGrabbedThroughTheConnection) {
  XvfbServer server(XvfbOptions{.sharedMemory = false});
  TestWindow testWindow(server.display());
  // With the extension present, grabRgb would use shared memory and the test would not reach the
  // XGetImage branch it is about.
  ASSERT_FALSE(XShmQueryExtension(testWindow.display())) << "the server still offers MIT-SHM";
  X11Display display(server.display());
  SyntheticFrames frames;
  const FrameMatcher matcher(frames.folder());

  testWindow.show(matcher.frame(9));
  const auto match = matcher.identify(display.grabRgb(testWindow.window()));
  EXPECT_EQ(match.index, 9);
  EXPECT_EQ(match.meanAbsoluteDifference, 0.0);
}

TEST(OddServer, OnLoopbackTcpIsTheSameServerReachedThroughTcp) {
  XvfbServer server;
  LoopbackTcpDisplay tcp(server.display());
  // rfind with position 0 matches only at the start, so this is a test for the prefix.
  EXPECT_EQ(tcp.display().rfind("127.0.0.1:", 0), 0u) << tcp.display();

  TestWindow remoteClient(tcp.display());
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // Asks the client's own socket for its address family, since a connection over a Unix socket
  // would show the same windows. Finding the window afterwards under the server's local name shows
  // that both names lead to one server.
  ASSERT_EQ(getsockname(ConnectionNumber(remoteClient.display()),
                        reinterpret_cast<sockaddr*>(&address), &length),
            0);
  EXPECT_EQ(address.ss_family, AF_INET);
  X11Display local(server.display());
  EXPECT_EQ(local.findWindowByTitle(kTitle, milliseconds(2000)), remoteClient.window());
}

TEST(OddServer, AnUnusedLoopbackDisplayRefusesConnections) {
  const std::string name = "127.0.0.1:" + std::to_string(unusedLoopbackDisplayNumber());
  EXPECT_EQ(XOpenDisplay(name.c_str()), nullptr);
}

}  // namespace
}  // namespace morvane::testing

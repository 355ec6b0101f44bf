// The window on Xlib: one fixed-size top-level window that shows the pictures
// and turns the server's events into the handlers' input. At a display scale
// above 1 the window is that many times the logical size, shows the pictures
// decoded to fill it, and reports the pointer in logical pixels.
#include "platform/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/desktop/click_tracker.h"
#include "platform/desktop/jpeg_decoder.h"
#include "platform/desktop/paced_window.h"
#include "platform/x11/display_connection.h"
#include "platform/x11/display_scale.h"
#include "platform/x11/key_character.h"
#include "platform/x11/monitors.h"
#include "platform/x11/picture_image.h"
#include "platform/x11/soft_picture.h"
#include "platform/x11/window_icon.h"

namespace morvane::platform::x11 {
namespace {

constexpr unsigned kLeftButton = Button1;
constexpr long kEventMask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask;

struct Atoms {
  Atom wmProtocols;
  Atom wmDeleteWindow;
  Atom netWmPing;
  Atom netWmName;
  Atom netWmPid;
  Atom netWmIcon;
  Atom utf8String;
};

Atoms internAtoms(Display* display) {
  char* names[] = {const_cast<char*>("WM_PROTOCOLS"), const_cast<char*>("WM_DELETE_WINDOW"),
                   const_cast<char*>("_NET_WM_PING"), const_cast<char*>("_NET_WM_NAME"),
                   const_cast<char*>("_NET_WM_PID"),  const_cast<char*>("_NET_WM_ICON"),
                   const_cast<char*>("UTF8_STRING")};
  Atom atoms[std::size(names)] = {};
  XInternAtoms(display, names, static_cast<int>(std::size(names)), False, atoms);
  return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6]};
}

// MIT-SHM works only when the server can map our memory: a server on this
// machine that offers the extension (and accepts the segment, which
// PictureImage finds out). Anywhere else the picture goes through the connection.
bool sharedMemoryUsable(const DisplayConnection& connection) {
  return connection.isLocal() && XShmQueryExtension(connection.get());
}

class X11Window final : public PacedWindow {
 public:
  X11Window(const WindowLayout& layout, const Clock& clock)
      : PacedWindow(clock),
        display(connection.get()),
        atoms(internAtoms(display)),
        scale(PictureScale::nearest(displayScaleOf(display))),
        clientWidth(scale.toDevice(layout.clientWidth)),
        clientHeight(scale.toDevice(layout.clientHeight)),
        shareMemory(sharedMemoryUsable(connection)),
        clicks(layout.clientWidth, layout.clientHeight) {
    createWindow(layout);
    XMapWindow(display, window);
    XFlush(display);
  }

  ~X11Window() override {
    soft.reset();
    image.reset();
    XFreeGC(display, gc);
    if (window != None) {
      XDestroyWindow(display, window);
    }
  }

  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  void createWindow(const WindowLayout& layout) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    // No background, so the server does not clear an exposed part before the
    // picture is put there again.
    attributes.background_pixmap = None;
    attributes.event_mask = kEventMask;
    window = XCreateWindow(display, RootWindow(display, screen), 0, 0,
                           static_cast<unsigned>(clientWidth), static_cast<unsigned>(clientHeight),
                           0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixmap | CWEventMask, &attributes);
    // A copy from the pictures' pixmap asks for no NoExpose event back.
    XGCValues values{};
    values.graphics_exposures = False;
    gc = XCreateGC(display, window, GCGraphicsExposures, &values);
    describeWindow(layout);
  }

  // What window managers, task bars and launchers read about the window.
  void describeWindow(const WindowLayout& layout) {
    std::string caption(layout.caption);
    char* captionText = caption.data();
    XTextProperty name{};
    XStringListToTextProperty(&captionText, 1, &name);

    XSizeHints* size = XAllocSizeHints();
    size->flags = PMinSize | PMaxSize;
    size->min_width = size->max_width = clientWidth;
    size->min_height = size->max_height = clientHeight;
    XWMHints* hints = XAllocWMHints();
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    XClassHint* klass = XAllocClassHint();
    klass->res_name = const_cast<char*>("morvane");
    klass->res_class = const_cast<char*>("Morvane");
    XSetWMName(display, window, &name);
    XSetWMIconName(display, window, &name);
    XSetWMNormalHints(display, window, size);
    XSetWMHints(display, window, hints);
    XSetClassHint(display, window, klass);
    // Names the machine, which gives the process id below its meaning.
    XTextProperty machine{};
    char host[256] = {};
    char* hostText = host;
    if (gethostname(host, sizeof host - 1) == 0 &&
        XStringListToTextProperty(&hostText, 1, &machine)) {
      XSetWMClientMachine(display, window, &machine);
      XFree(machine.value);
    }
    XFree(klass);
    XFree(hints);
    XFree(size);
    XFree(name.value);

    XChangeProperty(display, window, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption.data()),
                    static_cast<int>(caption.size()));
    const long pid = getpid();
    XChangeProperty(display, window, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom protocols[] = {atoms.wmDeleteWindow, atoms.netWmPing};
    XSetWMProtocols(display, window, protocols, static_cast<int>(std::size(protocols)));
    // Task bars, window switchers and title bars read the icon from _NET_WM_ICON
    // (ARGB values in 32-bit properties, which Xlib passes as longs); without it
    // they show a generic one. Set before they first look at the window; its
    // 30 KB cost the server about 30 us more before the first picture, far below
    // what start-up varies by.
    const auto icon = windowIcon();
    XChangeProperty(display, window, atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()),
                    static_cast<int>(icon.size()));
  }

  // A soft picture is the frame itself, scaled by the server (SoftPicture); at scale 1 and
  // without RENDER every picture is sharp.
  Detail present(const EncodedPicture& picture, Detail wanted) override {
    // The first picture is sharp, so the image is there.
    if (wanted == Detail::soft && !scale.isOne() && image && softPictureOffered()) {
      const PictureSize frame = decoder.sizeOf(picture, PictureScale::one());
      decoder.decodeInto(picture, PictureScale::one(), image->pixelsToWrite(frame));
      soft->takeFrom(*image, gc);
      shownSoft = true;
      if (viewable) {
        soft->put(0, 0, clientWidth, clientHeight);
        XFlush(display);
      }
      return Detail::soft;
    }
    shownSoft = false;
    const PictureSize size = decoder.sizeOf(picture, scale);
    if (!image || image->size() != size) {
      image.reset();
      image = std::make_unique<PictureImage>(display, shareMemory, size, window,
                                             PictureSize{clientWidth, clientHeight});
    }
    decoder.decodeInto(picture, scale, image->pixelsToWrite());
    image->takeWritten(gc);
    if (viewable) {
      image->put(gc, 0, 0, clientWidth, clientHeight);
      XFlush(display);
    }
    return Detail::sharp;
  }

  bool softPictureOffered() {
    if (!softAsked) {
      softAsked = true;
      soft = SoftPicture::where(
          display, {scale.toLogical(clientWidth), scale.toLogical(clientHeight)}, window, scale);
    }
    return soft != nullptr;
  }

  // Reads what has arrived and serves the window system; input is kept for
  // the next event pass. Returns after at most the events pending at the call.
  void takeArrivedEvents() override {
    for (int pending = XPending(display); pending > 0; --pending) {
      XEvent event;
      XNextEvent(display, &event);
      take(event);
    }
    if (monitorMayHaveChanged) {
      followMonitor();
    }
  }

  // Waits until `deadline` or the server's next event.
  void waitForEvents(Clock::TimePoint deadline) override {
    // Repaints and answers made since the last wait must not wait in Xlib's buffer.
    XFlush(display);
    const auto left = std::max(deadline - clock().now(), Clock::Duration::zero());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec timeout{
        static_cast<time_t>(seconds.count()),
        static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
    pollfd connectionReadable{ConnectionNumber(display), POLLIN, 0};
    const timespec* limit = deadline == Clock::TimePoint::max() ? nullptr : &timeout;
    if (ppoll(&connectionReadable, 1, limit, nullptr) < 0 && errno != EINTR) {
      throw PlatformError("cannot wait for the display: " + std::string(strerror(errno)));
    }
  }

  bool firstPainted() const override { return settledIn; }

  void take(XEvent& event) {
    switch (event.type) {
      case Expose:
        if (shownSoft) {
          soft->put(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        } else if (image) {
          image->put(gc, event.xexpose.x, event.xexpose.y, event.xexpose.width,
                     event.xexpose.height);
        }
        // A reparenting window manager (weston's, under XWayland) may map the
        // window inside a frame it maps later: what is put before that is lost,
        // and the first Expose can come after the next picture is due. So the
        // first picture waits for this first paint and stays up a display
        // refresh from then.
        if (!settledIn) {
          XFlush(display);
          settleIn();
        }
        break;
      case MapNotify:
        viewable = true;
        break;
      case UnmapNotify:
        viewable = false;
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == window) {
          window = None;  // nothing left to destroy on the way out
          if (soft) {
            soft->forgetWindow();
          }
          throw PlatformError("the window was destroyed by another program");
        }
        break;
      case ConfigureNotify:
        // Moved, by the window manager (which tells in a ConfigureNotify of its
        // own when it moves its frame) or otherwise.
        if (settledIn) {
          monitorMayHaveChanged = true;
        }
        break;
      case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        break;
      case ClientMessage:
        takeProtocolMessage(event.xclient);
        break;
      case KeyPress:
        takeKeyPress(event.xkey);
        break;
      case ButtonPress:
        takeButtonPress(event.xbutton);
        break;
      case ButtonRelease:
        takeButtonRelease(event.xbutton);
        break;
      case MotionNotify:
        // Every MotionNotify is a move, never merged. While a button is held the
        // server grabs the pointer for this window, which took the press, so
        // moves outside it arrive too, in its coordinates: negative above or
        // left of it.
        keep(PendingInput::pointerMove(scale.toLogicalPosition(event.xmotion.x),
                                       scale.toLogicalPosition(event.xmotion.y)));
        break;
      default:
        // A monitor's mode changed, or the monitors themselves.
        if (randrEventBase != 0 && (event.type == randrEventBase + RRScreenChangeNotify ||
                                    event.type == randrEventBase + RRNotify)) {
          XRRUpdateConfiguration(&event);
          monitorMayHaveChanged = true;
        }
        break;
    }
  }

  // The fastest pace is the refresh rate of the monitor the window is on,
  // read again whenever the window moves or the monitors change.
  void followMonitor() {
    monitorMayHaveChanged = false;
    const auto monitors = monitorsOf(display);
    if (randrEventBase == 0 && !monitors.empty()) {
      // Monitors as CRTCs are XRandR 1.2's, whose changes it reports as these.
      int errorBase = 0;
      XRRQueryExtension(display, &randrEventBase, &errorBase);
      XRRSelectInput(display, window, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask);
    }
    int x = 0;
    int y = 0;
    ::Window child = None;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const Monitor* monitor = monitorUnder(monitors, {x, y, clientWidth, clientHeight});
    pacer().setRefreshRate(monitor != nullptr && monitor->refreshRate ? *monitor->refreshRate
                                                                      : kFallbackRefreshRate);
  }

  // What waits until the window is first painted, so that the first picture
  // waits for no round trip it can do without.
  void settleIn() {
    settledIn = true;
    // Without a window manager nobody gives the window the keyboard focus, so it
    // takes it once first painted. Refused if a window manager has unmapped the
    // window meanwhile; it gives the focus then.
    refusesAny(display, [this] { XSetInputFocus(display, window, RevertToParent, CurrentTime); });
    followMonitor();
    // The first picture stays up for a refresh from when it is seen.
    pacer().holdFrom(clock().now());
  }

  // The close button and the window manager's ping arrive as WM_PROTOCOLS
  // client messages; a ping goes back to the root.
  void takeProtocolMessage(XClientMessageEvent& message) {
    if (message.message_type != atoms.wmProtocols || message.format != 32) {
      return;
    }
    const auto protocol = static_cast<Atom>(message.data.l[0]);
    if (protocol == atoms.wmDeleteWindow) {
      throw QuitRequested{};
    }
    if (protocol == atoms.netWmPing) {
      const ::Window root = DefaultRootWindow(display);
      message.window = root;
      XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask,
                 reinterpret_cast<XEvent*>(&message));
    }
  }

  // Characters come from XLookupString, never from keysyms: "+" is Shift+"="
  // on a US keyboard, and the keypad's keys have keysyms of their own that type
  // the same characters. Esc types character 27 that way too. XLookupString
  // writes Latin-1 only, so a keysym that stands for a Unicode character is
  // taken from its code (typedCharacter).
  void takeKeyPress(XKeyEvent& key) {
    char typed[8] = {};
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&key, typed, sizeof typed, &keysym, nullptr);
    const auto character =
        typedCharacter(std::string_view(typed, static_cast<std::size_t>(length)), keysym);
    if (character) {
      keep(PendingInput::keyPress(*character));
    }
  }

  // X has no double-click: a second press of the left button within 500 ms and
  // 4 pixels of the first is one (ClickTracker).
  void takeButtonPress(const XButtonEvent& button) {
    if (button.button != kLeftButton) {
      return;
    }
    if (const auto click = clicks.press(static_cast<std::uint32_t>(button.time),
                                        scale.toLogical(button.x), scale.toLogical(button.y))) {
      keep(*click);
    }
  }

  void takeButtonRelease(const XButtonEvent& button) {
    if (button.button != kLeftButton) {
      return;
    }
    if (const auto click = clicks.release(scale.toLogical(button.x), scale.toLogical(button.y))) {
      keep(*click);
    }
  }

  DisplayConnection connection;
  Display* display;
  Atoms atoms;
  PictureScale scale;
  // In device pixels, as the server counts them.
  int clientWidth;
  int clientHeight;
  bool shareMemory;
  ::Window window = None;
  GC gc = nullptr;
  JpegDecoder decoder;
  std::unique_ptr<PictureImage> image;
  // Made when a soft picture is first asked for, if the server can scale one.
  bool softAsked = false;
  std::unique_ptr<SoftPicture> soft;
  bool shownSoft = false;
  bool viewable = false;
  bool settledIn = false;
  bool monitorMayHaveChanged = false;
  // XRandR's first event number, once its events are asked for; 0 before.
  int randrEventBase = 0;
  // In logical pixels, as the handlers count them.
  ClickTracker clicks;
};

}  // namespace

std::unique_ptr<Window> openWindow(const WindowLayout& layout, const Clock& clock) {
  return std::make_unique<X11Window>(layout, clock);
}

}  // namespace morvane::platform::x11

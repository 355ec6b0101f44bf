/*
 * Finds, reads and drives X windows over one Xlib connection. Many requests are only queued and
 * their errors arrive later, through a handler that stores them per thread, so methods issue their
 * requests and then call throwOnXError, which syncs and turns a stored error into X11Error. Window
 * searches discard such errors instead, because windows may vanish during the walk. Grabs go
 * through a shared memory segment kept between calls where the server offers it, and through the
 * socket elsewhere. Typing first finds a keycode for the keysym, binding a spare one if need be,
 * and then sends XTest events.
 */
#include "support/x11_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "support/time_scale.h"

namespace morvane::testing {

namespace {

// Xlib reports errors through one process-wide handler; the calls that can fail look here after
// a sync. Only the first error since the last look is kept, as later ones usually follow from it.
thread_local std::optional<std::string> pendingXError;

// Takes the place of Xlib's default handler, which prints the error and ends the process. Xlib
// ignores the return value.
int recordXError(Display* display, XErrorEvent* event) {
  if (!pendingXError) {
    char text[256];
    XGetErrorText(display, event->error_code, text, sizeof text);
    pendingXError = std::string(text) + " (request " + std::to_string(event->request_code) + ")";
  }
  return 0;
}

// Hands over the stored error and clears it in one step, so that it is not blamed on a later call.
std::optional<std::string> takeXError() {
  return std::exchange(pendingXError, std::nullopt);
}

// Memory that Xlib allocated must go back through XFree. unique_ptr does not call its deleter for
// null, so an empty result needs no special case.
template <typename T>
struct XFreeDeleter {
  void operator()(T* data) const { XFree(data); }
};

// For an image whose pixels live in a shared segment that outlives it.
struct SharedXImageDeleter {
  void operator()(XImage* image) const {
    image->data = nullptr;
    // XDestroyImage is a macro, so it cannot be named as a function.
    XDestroyImage(image);
  }
};

// For an image from XGetImage, where the structure and its pixels are released together.
struct XImageDeleter {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

// Gives nullopt when the read fails, the property does not exist or its items are not 8 bits wide;
// a property that exists but holds no text gives an empty string. The length 65536 counts
// four-byte units, so at most 256 KiB are read.
std::optional<std::string> stringProperty(Display* display, Window window, Atom property,
                                          Atom type) {
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long count = 0;
  unsigned long bytesAfter = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 65536, False, type,
                                        &actualType, &actualFormat, &count, &bytesAfter, &data);
  // Owned before the checks, so that the early return frees it too.
  std::unique_ptr<unsigned char, XFreeDeleter<unsigned char>> owned(data);
  if (status != Success || actualType == None || actualFormat != 8) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(data), count);
}

// The core keyboard map: keysyms[(keycode - minKeycode) * symsPerKeycode + column].
struct KeyboardMap {
  int minKeycode = 0;
  int maxKeycode = 0;
  int symsPerKeycode = 0;
  std::unique_ptr<KeySym, XFreeDeleter<KeySym>> keysyms;

  // Asks the server for the whole map each time, so a binding made by bindToSpareKeycode shows up
  // in the next map built.
  explicit KeyboardMap(Display* display) {
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    keysyms.reset(XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode),
                                      maxKeycode - minKeycode + 1, &symsPerKeycode));
  }
  // The keycode must lie between minKeycode and maxKeycode, and the pointer is valid only as long
  // as this map. With minKeycode 8 and 7 keysyms per keycode, keycode 10 starts at index 14.
  const KeySym* keysymsOf(int keycode) const {
    return keysyms.get() + (keycode - minKeycode) * symsPerKeycode;
  }
};

}  // namespace

// A System V shared memory segment attached to both this process and the server, which copies
// grabbed pixels into it: pushing a full window through the socket with plain XGetImage takes
// tens of milliseconds on a busy machine.
class X11Display::SharedPixels {
 public:
  SharedPixels(Display* display, size_t bytes) : display_(display), bytes_(bytes) {
    info_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info_.shmid < 0) {
      throw X11Error("shmget of " + std::to_string(bytes) + " bytes failed");
    }
    void* address = shmat(info_.shmid, nullptr, 0);
    // Marked for removal at once: the segment then goes away with its last user, even after a
    // crash.
    shmctl(info_.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) {
      throw X11Error("shmat failed");
    }
    info_.shmaddr = static_cast<char*>(address);
    info_.readOnly = False;
    // A refused attach is not reported here but arrives as an X error. The sync makes sure it has
    // been recorded by the time grabRgb calls throwOnXError.
    XShmAttach(display_, &info_);
    XSync(display_, False);
  }
  // The server lets go first, confirmed by the sync, and then this process. As the segment is
  // already marked for removal, its last detach frees it.
  ~SharedPixels() {
    XShmDetach(display_, &info_);
    XSync(display_, False);
    shmdt(info_.shmaddr);
  }
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;

  size_t bytes() const { return bytes_; }
  XShmSegmentInfo* info() { return &info_; }

 private:
  Display* display_;
  size_t bytes_;
  XShmSegmentInfo info_{};
};

X11Display::X11Display(const std::string& displayName) {
  // Installed before the connection is opened, so that no request on it can meet the default
  // handler and end the process.
  XSetErrorHandler(recordXError);
  display_ = XOpenDisplay(displayName.c_str());
  if (display_ == nullptr) {
    throw X11Error("cannot open X display " + displayName);
  }
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  // The destructor does not run when the constructor throws, so the connection is closed by hand.
  if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor)) {
    XCloseDisplay(display_);
    throw X11Error("X display " + displayName + " has no XTest extension");
  }
  serverSharesMemory_ = XShmQueryExtension(display_);
}

X11Display::~X11Display() {
  // The segment is detached through the connection, so it goes first.
  sharedPixels_.reset();
  XCloseDisplay(display_);
}

Window X11Display::root() const {
  return DefaultRootWindow(display_);
}

void X11Display::throwOnXError(std::string_view what) {
  // Without the sync an error could still be on its way and would surface in a later, unrelated
  // call. False keeps the queued events.
  XSync(display_, False);
  if (auto error = takeXError()) {
    throw X11Error(std::string(what) + ": " + *error);
  }
}

void X11Display::sync() {
  throwOnXError("X request failed");
}

std::optional<std::string> X11Display::titleOf(Window window) {
  const Atom netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
  const Atom utf8String = XInternAtom(display_, "UTF8_STRING", False);
  if (auto name = stringProperty(display_, window, netWmName, utf8String)) {
    return name;
  }
  // Accepts whatever type the property has and returns its bytes unconverted.
  return stringProperty(display_, window, XA_WM_NAME, AnyPropertyType);
}

std::string X11Display::title(Window window) {
  auto name = titleOf(window);
  // A window that went away throws here, while one that merely has no title gives "".
  throwOnXError("reading the title of a window");
  return name.value_or("");
}

// Walks the tree depth first and tests each child before its descendants, so an outer window wins
// over one nested in it with the same title; `parent` itself is not tested. It also descends into
// children that do not match, because a window manager may have put the client window inside a
// frame. A window without a title matches nothing, not even an empty `title`.
std::optional<Window> X11Display::findWindowByTitleOnce(Window parent, std::string_view title) {
  Window rootReturn = None;
  Window parentReturn = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, parent, &rootReturn, &parentReturn, &children, &count)) {
    return std::nullopt;
  }
  std::unique_ptr<Window, XFreeDeleter<Window>> owned(children);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // A window can vanish between XQueryTree and here; that only makes it not match.
    if (XGetWindowAttributes(display_, children[i], &attributes) &&
        attributes.map_state == IsViewable && titleOf(children[i]) == title) {
      return children[i];
    }
    if (auto found = findWindowByTitleOnce(children[i], title)) {
      return found;
    }
  }
  return std::nullopt;
}

std::optional<Window> X11Display::findWindowByTitle(std::string_view title,
                                                    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + scaledTimeout(timeout);
  // The deadline is checked after the walk, so the tree is searched at least once even with a zero
  // timeout.
  while (true) {
    const auto found = findWindowByTitleOnce(root(), title);
    // Errors here come from windows that went away during the walk.
    takeXError();
    if (found || std::chrono::steady_clock::now() >= deadline) {
      return found;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<WindowId> X11Display::viewableTopLevelWindows() {
  Window rootReturn = None;
  Window parentReturn = None;
  Window* children = nullptr;
  unsigned int count = 0;
  // If the query fails, `count` stays 0 and the list comes back empty.
  XQueryTree(display_, root(), &rootReturn, &parentReturn, &children, &count);
  std::unique_ptr<Window, XFreeDeleter<Window>> owned(children);
  std::vector<WindowId> viewable;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, children[i], &attributes) &&
        attributes.map_state == IsViewable && attributes.c_class == InputOutput) {
      viewable.push_back(children[i]);
    }
  }
  // Errors here come from windows that went away after XQueryTree.
  takeXError();
  return viewable;
}

WindowSize X11Display::clientSize(Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  throwOnXError("reading the size of a window");
  return {.width = attributes.width, .height = attributes.height};
}

// Translates the window's own corner rather than reading its x and y attributes, which are
// relative to the parent and would be wrong inside a window manager's frame.
std::pair<int, int> X11Display::rootPosition(Window window) {
  int x = 0;
  int y = 0;
  Window child = None;
  XTranslateCoordinates(display_, window, root(), 0, 0, &x, &y, &child);
  throwOnXError("locating a window");
  return {x, y};
}

RgbImage X11Display::grabRgb(Window window) {
  const auto size = clientSize(window);
  return grabRgb(window, {.x = 0, .y = 0, .width = size.width, .height = size.height});
}

// The region must lie inside the window and on the screen; otherwise the server answers with an
// error, which is thrown as X11Error. The attributes supply the visual and depth that the shared
// image has to match.
RgbImage X11Display::grabRgb(Window window, Region region) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  throwOnXError("grabbing a window's pixels");
  std::unique_ptr<XImage, SharedXImageDeleter> image;
  std::unique_ptr<XImage, XImageDeleter> sentImage;
  if (serverSharesMemory_) {
    // Four bytes a pixel: the most any depth-24 format takes, and the only one converted below.
    const size_t bytes = static_cast<size_t>(region.width) * region.height * 4;
    // The segment is replaced only when it is too small. A 1018x736 grab needs 2,996,992 bytes,
    // and a 4x2 grab after it uses the start of the same segment.
    if (!sharedPixels_ || sharedPixels_->bytes() < bytes) {
      sharedPixels_.reset();
      sharedPixels_ = std::make_unique<SharedPixels>(display_, bytes);
      throwOnXError("attaching shared memory for grabs");
    }
    image.reset(
        XShmCreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth),
                        ZPixmap, sharedPixels_->info()->shmaddr, sharedPixels_->info(),
                        static_cast<unsigned>(region.width), static_cast<unsigned>(region.height)));
    if (!image) {
      throw X11Error("XShmCreateImage failed");
    }
    XShmGetImage(display_, window, image.get(), region.x, region.y, AllPlanes);
  } else {
    sentImage.reset(XGetImage(display_, window, region.x, region.y,
                              static_cast<unsigned>(region.width),
                              static_cast<unsigned>(region.height), AllPlanes, ZPixmap));
  }
  throwOnXError("grabbing a window's pixels");
  const XImage* grabbed = image ? image.get() : sentImage.get();
  if (grabbed == nullptr) {
    throw X11Error("XGetImage failed");
  }
  // Xvfb at depth 24 keeps 32-bit little-endian pixels with red in bits 16-23.
  if (grabbed->bits_per_pixel != 32 || grabbed->byte_order != LSBFirst ||
      grabbed->red_mask != 0xff0000 || grabbed->green_mask != 0xff00 ||
      grabbed->blue_mask != 0xff) {
    throw X11Error("unsupported pixel format: " + std::to_string(grabbed->bits_per_pixel) +
                   " bits per pixel, red mask " + std::to_string(grabbed->red_mask));
  }
  RgbImage rgb{.width = region.width,
               .height = region.height,
               .rgb = std::vector<uint8_t>(static_cast<size_t>(region.width) * region.height * 3)};
  uint8_t* out = rgb.rgb.data();
  for (int y = 0; y < region.height; ++y) {
    // Rows are stepped by bytes_per_line because a row may end in padding.
    const auto* row = reinterpret_cast<const uint8_t*>(grabbed->data) +
                      static_cast<ptrdiff_t>(y) * grabbed->bytes_per_line;
    for (int x = 0; x < region.width; ++x) {
      // A little-endian 0x00RRGGBB pixel lies in memory as blue, green, red, unused. 0x00102030 is
      // stored as 30 20 10 00, and reading bytes 2, 1, 0 gives 10 20 30.
      const uint8_t* bgrx = row + 4 * x;
      *out++ = bgrx[2];
      *out++ = bgrx[1];
      *out++ = bgrx[0];
    }
  }
  return rgb;
}

// XTest takes root coordinates, so the window's position is read on each call and added: in a
// window at (100, 50), the point (10, 20) becomes (110, 70).
void X11Display::movePointerTo(Window window, int x, int y) {
  const auto [left, top] = rootPosition(window);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), left + x, top + y, CurrentTime);
  throwOnXError("moving the pointer");
}

void X11Display::pressButton(unsigned int button) {
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  throwOnXError("pressing a mouse button");
}

void X11Display::releaseButton(unsigned int button) {
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  throwOnXError("releasing a mouse button");
}

void X11Display::click(unsigned int button) {
  pressButton(button);
  releaseButton(button);
}

X11Display::KeyStroke X11Display::keyStrokeFor(KeySym keysym) {
  // A keysym bound earlier is answered without reading the map again.
  if (const auto rebound = reboundKeysyms_.find(keysym); rebound != reboundKeysyms_.end()) {
    return {.keycode = rebound->second, .shifted = false};
  }
  const KeyboardMap map(display_);
  // Columns 0 and 1 are the unshifted and shifted levels of the first group; the unshifted level
  // is preferred so that, say, "1" is not typed as a shifted keypad key.
  for (int level = 0; level < std::min(2, map.symsPerKeycode); ++level) {
    // The levels are the outer loop, so each keycode is tried unshifted before one is tried
    // shifted. On a US layout XK_plus turns up only in the second pass, on the key of the equals
    // sign, and comes back as shifted.
    for (int keycode = map.minKeycode; keycode <= map.maxKeycode; ++keycode) {
      if (map.keysymsOf(keycode)[level] == keysym) {
        return {.keycode = static_cast<KeyCode>(keycode), .shifted = level == 1};
      }
    }
  }
  return bindToSpareKeycode(keysym);
}

// Takes a keycode whose entries are all NoSymbol and throws if there is none. The change is made
// in the server's own map, so it reaches the other clients as well, which are told of it by
// MappingNotify.
X11Display::KeyStroke X11Display::bindToSpareKeycode(KeySym keysym) {
  const KeyboardMap map(display_);
  // Search from the top: the high keycodes are the ones keyboards leave unused.
  for (int keycode = map.maxKeycode; keycode >= map.minKeycode; --keycode) {
    const KeySym* syms = map.keysymsOf(keycode);
    if (std::all_of(syms, syms + map.symsPerKeycode, [](KeySym s) { return s == NoSymbol; })) {
      // The same keysym on both levels, so a held Shift does not change what arrives.
      std::vector<KeySym> binding(static_cast<size_t>(map.symsPerKeycode), NoSymbol);
      binding[0] = keysym;
      if (map.symsPerKeycode > 1) {
        binding[1] = keysym;
      }
      XChangeKeyboardMapping(display_, keycode, map.symsPerKeycode, binding.data(), 1);
      throwOnXError("binding a keysym to a spare keycode");
      // Noted only once the server has accepted the change, so a failed binding is not remembered.
      reboundKeysyms_[keysym] = static_cast<KeyCode>(keycode);
      return {.keycode = static_cast<KeyCode>(keycode), .shifted = false};
    }
  }
  throw X11Error("no spare keycode to carry keysym " + std::to_string(keysym));
}

// Only queues the request; the callers sync and check for errors after their last one.
void X11Display::sendKey(KeyCode keycode, bool press) {
  XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime);
}

// Round trips and rebinding are done in the first loop, so the second only queues requests and
// nothing slows the burst. The window's position is read once, so the moves are right only while
// the window stays where it is.
void X11Display::sendAtOnce(Window window, const std::vector<BurstEvent>& events) {
  const auto [left, top] = rootPosition(window);
  const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
  // Looked up once each: a lookup reads the keyboard map, a round trip to the server.
  std::map<KeySym, KeyStroke> strokes;
  for (const BurstEvent& event : events) {
    if (event.kind == BurstEvent::Kind::key && !strokes.contains(event.keysym)) {
      strokes.emplace(event.keysym, keyStrokeFor(event.keysym));
    }
  }
  for (const BurstEvent& event : events) {
    if (event.kind == BurstEvent::Kind::pointerMove) {
      XTestFakeMotionEvent(display_, DefaultScreen(display_), left + event.x, top + event.y,
                           CurrentTime);
      continue;
    }
    sendKeyStroke(strokes.at(event.keysym), shift);
  }
  throwOnXError("sending a burst of input");
}

// Shift goes down before the key and up after it, so the program sees ShiftMask on the key press
// and no modifier is left held.
void X11Display::sendKeyStroke(const KeyStroke& stroke, unsigned char shift) {
  if (stroke.shifted) {
    sendKey(shift, true);
  }
  sendKey(stroke.keycode, true);
  sendKey(stroke.keycode, false);
  if (stroke.shifted) {
    sendKey(shift, false);
  }
}

void X11Display::typeKeysym(KeySym keysym) {
  sendKeyStroke(keyStrokeFor(keysym), XKeysymToKeycode(display_, XK_Shift_L));
  throwOnXError("typing a key");
}

// Sends the WM_PROTOCOLS client message with WM_DELETE_WINDOW in its first slot, which asks the
// program to close and does not force it. With an empty event mask the message goes to the client
// that created the window.
void X11Display::pressCloseButton(WindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  throwOnXError("pressing the close button");
}

}  // namespace morvane::testing

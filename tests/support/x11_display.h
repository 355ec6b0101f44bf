// An Xlib connection that finds a program's window, reads its pixels and drives it with real input
// events through XTest. Every input call waits until the server has processed it, so events
// reach the program in the order they were made.
//
// X errors (for example a window that went away) do not end the process: the call that caused
// them throws X11Error.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/rgb_image.h"

// Xlib's Display. The header leaves out <X11/Xlib.h> on purpose: its macros (None, Bool, Status,
// True, False) break GoogleTest and other headers included after it.
struct _XDisplay;

namespace morvane::testing {

// Xlib's Window and KeySym (both XIDs); keysym values come from <X11/keysym.h>, e.g. XK_plus.
using WindowId = unsigned long;
using KeySymbol = unsigned long;

class X11Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// A rectangle in a window's coordinates.
struct Region {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Region&) const = default;
};

// One event of a burst for X11Display::sendAtOnce.
struct BurstEvent {
  enum class Kind { pointerMove, key };
  Kind kind = Kind::pointerMove;
  int x = 0;  // pointer moves: window coordinates
  int y = 0;
  KeySymbol keysym = 0;  // keys: pressed and released

  static BurstEvent moveTo(int x, int y) { return {Kind::pointerMove, x, y, 0}; }
  static BurstEvent key(KeySymbol keysym) { return {Kind::key, 0, 0, keysym}; }
};

class X11Display {
 public:
  // Throws X11Error if the display cannot be opened.
  explicit X11Display(const std::string& displayName);
  ~X11Display();

  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  // For tests that need plain Xlib calls on the same connection.
  _XDisplay* native() const { return display_; }
  WindowId root() const;

  // Polls the window tree until a mapped window whose _NET_WM_NAME (UTF-8) or, lacking that,
  // WM_NAME equals `title` exactly; returns that client window, or nullopt after `timeout`.
  std::optional<WindowId> findWindowByTitle(std::string_view title,
                                            std::chrono::milliseconds timeout);
  // The mapped, drawable children of the root window (with no window manager, the programs'
  // own windows), bottom to top.
  std::vector<WindowId> viewableTopLevelWindows();
  // _NET_WM_NAME if set, else WM_NAME, else "".
  std::string title(WindowId window);
  WindowSize clientSize(WindowId window);
  // The window's top-left corner in root coordinates.
  std::pair<int, int> rootPosition(WindowId window);

  // The window's client area as the server shows it (the window must be mapped). The server
  // copies the pixels into shared memory (MIT-SHM): a full window takes a few milliseconds. A
  // server without MIT-SHM sends them through the connection instead.
  RgbImage grabRgb(WindowId window);
  RgbImage grabRgb(WindowId window, Region region);

  // Moves the pointer to (x, y) in the window's coordinates.
  void movePointerTo(WindowId window, int x, int y);
  void pressButton(unsigned int button);
  void releaseButton(unsigned int button);
  void click(unsigned int button);
  // Presses and releases the key carrying `keysym`, holding Shift when the keysym is on the
  // shifted level. A keysym that no key carries is first bound to a spare keycode, and stays so.
  void typeKeysym(KeySymbol keysym);
  // What a window manager's close button sends to the window: WM_DELETE_WINDOW.
  void pressCloseButton(WindowId window);

  // Sends the events in order as fast as the server takes them, waiting only at the end until it
  // has processed them all: a flood of input, as no person could make it.
  void sendAtOnce(WindowId window, const std::vector<BurstEvent>& events);

  // Waits until the server has processed every request sent so far.
  void sync();

 private:
  struct KeyStroke {
    unsigned char keycode;
    bool shifted;
  };
  KeyStroke keyStrokeFor(KeySymbol keysym);
  KeyStroke bindToSpareKeycode(KeySymbol keysym);
  void sendKey(unsigned char keycode, bool press);
  // Presses and releases the stroke's key, within `shift` held when it is shifted.
  void sendKeyStroke(const KeyStroke& stroke, unsigned char shift);
  std::optional<std::string> titleOf(WindowId window);
  std::optional<WindowId> findWindowByTitleOnce(WindowId parent, std::string_view title);
  // Syncs and throws X11Error if any request since the last check failed.
  void throwOnXError(std::string_view what);

  _XDisplay* display_ = nullptr;
  std::map<KeySymbol, unsigned char> reboundKeysyms_;
  class SharedPixels;
  bool serverSharesMemory_ = false;
  std::unique_ptr<SharedPixels> sharedPixels_;
};

}  // namespace morvane::testing

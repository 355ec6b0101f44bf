#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "platform/clock.h"

// The whole boundary between the program and its window system: a window that
// shows pictures and delivers events as plain calls, only inside event passes.
//
// A desktop backend derives from PacedWindow (paced_window.h), which makes
// these calls out of four of its own: take what the window system has sent,
// keeping input for the next pass; wait until a moment or the next event;
// say whether the window has been painted once; present a picture. The
// browser's window, whose page draws and waits, makes them itself.

namespace morvane::platform {

// A picture as it is stored: encoded bytes, decoded by the window when shown.
struct EncodedPicture {
  std::string_view name;
  std::span<const unsigned char> jpeg;
  // The same picture at twice the size, for screens of more density than 1: the desktop windows
  // need it there; empty where the window fetches its own (the browser's page).
  std::span<const unsigned char> doubleSizeJpeg;
};

// What the window delivers. Positions are in the window's logical pixels from
// the top-left corner of the client area; they may lie outside it while a
// button is held. On a screen of more than one device pixel a logical pixel,
// a pointer position keeps its fraction, so that a move of one device pixel
// is a move, up or down as the pointer went.
class EventHandlers {
 public:
  virtual void onActivated() = 0;
  virtual void onClick() = 0;
  virtual void onDoubleClick() = 0;
  virtual void onKeyPress(std::uint16_t characterCode) = 0;
  virtual void onPointerMove(float x, float y) = 0;

 protected:
  ~EventHandlers() = default;
};

// Thrown by Window::quit so that nothing after the quit runs: not the rest of
// the handler, not the rest of the event pass, not the loop.
struct QuitRequested {};

// A failure at the boundary (no display, a picture that does not decode, a
// lost window). The program reports what() on one line and exits non-zero.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Window {
 public:
  virtual ~Window() = default;

  // Delivers the window's first activation to `handlers` and, from then on,
  // every event of the passes that follow.
  virtual void activate(EventHandlers& handlers) = 0;

  // Makes `picture` the one shown; it is on screen no later than the next
  // event pass. Blocks, serving the window system as pauseUntil does, until
  // the display's next refresh after the previous picture's
  // (PresentationPacer), so that no picture is skipped; the second picture
  // waits, too, until the window has been painted once.
  virtual void showPicture(const EncodedPicture& picture) = 0;

  // Tells the window that `picture` will be shown. Where the pictures come
  // after the program (the browser's page fetches them), the next event pass
  // lasts until it is at hand, handing over input as it comes. Where they are
  // built into the program there is nothing to do.
  virtual void preparePicture(const EncodedPicture&) {}

  // Handles every event pending at the call, one at a time, then returns
  // without waiting for more.
  virtual void processPendingEvents() = 0;

  // Waits until `deadline` while serving the window system: exposed parts are
  // repainted, pings answered, the close button and a lost connection acted
  // on. No handler runs: keys, clicks and pointer moves that arrive stay
  // queued, in order, for the next event pass.
  virtual void pauseUntil(Clock::TimePoint deadline) = 0;

  [[noreturn]] virtual void quit() = 0;
};

}  // namespace morvane::platform

// The window on Wayland: one fixed-size toplevel surface that shows the
// pictures from shared memory and turns the compositor's events into the
// handlers' input. On an output of scale 2 or more its buffers have that
// many device pixels to a logical one, filled by the pictures decoded to
// that size, and where the compositor prefers a fractional scale, the device
// pixels at that scale; its pointer positions are logical already.
#include "platform/wayland/wayland_window.h"

#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "platform/desktop/click_tracker.h"
#include "platform/desktop/jpeg_decoder.h"
#include "platform/desktop/paced_window.h"
#include "platform/wayland/fractional_scale.h"
#include "platform/wayland/key_repeat.h"
#include "platform/wayland/libdecor_frame.h"
#include "platform/wayland/outputs.h"
#include "platform/wayland/picture_buffers.h"
#include "platform/wayland/typed_keys.h"
#include "platform/wayland/xdg_frame.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace morvane::platform::wayland {
namespace {

// damage_buffer came with version 4.
constexpr std::uint32_t kCompositorVersion = 4;
// repeat_info came with version 4, wl_pointer.frame with 5.
constexpr std::uint32_t kSeatVersion = 5;
constexpr std::uint32_t kSeatReleaseVersion = 3;

// Globals offered by the compositor that the window binds.
struct Globals {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  zxdg_decoration_manager_v1* decorations = nullptr;
  // Bound only when the window makes its toplevel itself; libdecor binds its own.
  std::uint32_t shellName = 0;
  Outputs outputs;
  FractionalScale fractionalScale;
};

class WaylandWindow final : public PacedWindow {
 public:
  WaylandWindow(const WindowLayout& layout, const Clock& clock,
                std::unique_ptr<DisplayConnection> displayConnection)
      : PacedWindow(clock),
        connection(std::move(displayConnection)),
        display(connection->get()),
        clientWidth(layout.clientWidth),
        clientHeight(layout.clientHeight) {
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, this);
    if (wl_display_roundtrip(display) < 0) {
      connection->throwLost();
    }
    if (globals.compositor == nullptr || globals.shm == nullptr) {
      throw PlatformError("the compositor offers no wl_compositor or wl_shm to show a picture in");
    }
    surface = wl_compositor_create_surface(globals.compositor);
    wl_surface_add_listener(surface, &kSurfaceListener, this);
    globals.fractionalScale.follow(surface, clientWidth, clientHeight,
                                   [this] { outputChanged = true; });
    // The compositor draws the decorations where it offers xdg-decoration (sway,
    // KDE's); where it does not (GNOME's, weston) libdecor draws them, and makes
    // the toplevel itself.
    if (globals.decorations != nullptr && globals.shellName != 0) {
      shell = static_cast<xdg_wm_base*>(
          wl_registry_bind(registry, globals.shellName, &xdg_wm_base_interface, 1));
      frame = std::make_unique<XdgFrame>(surface, shell, globals.decorations, layout);
    } else {
      frame = std::make_unique<LibdecorFrame>(display, surface, layout);
    }
    connection->flush();
  }

  ~WaylandWindow() override {
    if (frameCallback != nullptr) {
      wl_callback_destroy(frameCallback);
    }
    frame.reset();
    buffers.reset();
    wl_surface_destroy(surface);
    releasePointer();
    releaseKeyboard();
    if (shell != nullptr) {
      xdg_wm_base_destroy(shell);
    }
    if (globals.decorations != nullptr) {
      zxdg_decoration_manager_v1_destroy(globals.decorations);
    }
    if (globals.seat != nullptr) {
      wl_seat_destroy(globals.seat);
    }
    if (globals.shm != nullptr) {
      wl_shm_destroy(globals.shm);
    }
    if (globals.compositor != nullptr) {
      wl_compositor_destroy(globals.compositor);
    }
    wl_registry_destroy(registry);
    // On the way out after a lost connection too: nothing is left to tell.
    wl_display_flush(display);
  }

  WaylandWindow(const WaylandWindow&) = delete;
  WaylandWindow& operator=(const WaylandWindow&) = delete;

  // A soft picture is the frame itself at buffer scale 1, which the compositor scales to the
  // output: a quarter of the pixels to decode and to copy at scale 2.
  Detail present(const EncodedPicture& picture, Detail wanted) override {
    // What the waits below take in cannot start another picture meanwhile.
    presenting = true;
    struct PresentEnd {
      bool& presenting;
      ~PresentEnd() { presenting = false; }
    } presentEnd{presenting};
    // A surface shows nothing before the compositor's first configure, and a
    // picture attached before it is a protocol error.
    serve(Clock::TimePoint::max(), [this] { return frame->configured(); });
    // A hidden surface gets no frame callbacks: the previous picture's is waited
    // for at most a display refresh.
    if (frameCallback != nullptr) {
      serve(clock().now() + pacer().refresh(), [this] { return frameCallback == nullptr; });
    }
    outputChanged = false;
    const PictureScale atOutput = outputScale();
    // At a fractional scale every picture is sharp: KWin 5.27 showed a soft picture under the
    // viewport sheared for a moment, as if read with the sharp picture's row length, and at a
    // step of 1.5 a sharp picture costs a little over half what it costs at 2.
    shownSoft = wanted == Detail::soft && !atOutput.isOne() &&
                !globals.fractionalScale.preferred().has_value();
    shownScale = shownSoft ? PictureScale::one() : atOutput;
    // The soft picture lies in the sharp ones' memory, which it takes no more of.
    const PictureSize size = decoder.sizeOf(picture, atOutput);
    if (!buffers || buffers->pictureSize() != size) {
      buffers.reset();
      buffers = std::make_unique<PictureBuffers>(
          globals.shm, size,
          PictureSize{atOutput.toDevice(clientWidth), atOutput.toDevice(clientHeight)},
          PictureBuffers::Soft{decoder.sizeOf(picture, PictureScale::one()),
                               {clientWidth, clientHeight}});
    }
    // The compositor reads a wl_shm buffer until it is shown no longer, so the
    // picture is decoded into the other of two.
    serve(Clock::TimePoint::max(), [this] { return buffers->anyFree(); });
    const PictureBuffers::Slot slot = buffers->takeFree(shownSoft);
    decoder.decodeInto(picture, shownScale, slot.pixels);
    // An output's scale is a whole number: so is the picture's here. At a
    // fractional scale the viewport gives the buffer its logical size, and a
    // buffer scale other than 1 would have to divide it.
    constexpr int kQuartersInOne = PictureScale::one().quarters();
    wl_surface_set_buffer_scale(
        surface, globals.fractionalScale.preferred() ? 1 : shownScale.quarters() / kQuartersInOne);
    wl_surface_attach(surface, slot.buffer, 0, 0);
    const PictureSize shownSize = buffers->shownSize(shownSoft);
    wl_surface_damage_buffer(surface, 0, 0, shownSize.width, shownSize.height);
    if (frameCallback != nullptr) {
      wl_callback_destroy(frameCallback);
    }
    frameCallback = wl_surface_frame(surface);
    wl_callback_add_listener(frameCallback, &kFrameListener, this);
    wl_surface_commit(surface);
    connection->flush();
    return shownSoft ? Detail::soft : Detail::sharp;
  }

  // Reads what has arrived and serves the compositor; input is kept for the
  // next event pass. Returns after at most the events pending at the call.
  void takeArrivedEvents() override {
    // The listeners run inside libwayland's dispatch, which nothing may unwind
    // through: they only note the close button and failures, acted on here.
    connection->dispatchArrived();
    if (failure) {
      throw PlatformError(*failure);
    }
    if (const auto frameFailure = frame->failure()) {
      throw PlatformError(*frameFailure);
    }
    if (frame->closeRequested()) {
      throw QuitRequested{};
    }
    for (int due = keyRepeat.takeDue(clock().now()); due > 0; --due) {
      addKeyPress(keyRepeat.key());
    }
    // The rate is read again at every pass, not only when the output changes: an output entered
    // while a picture waits to go up is a change that picture's presenting takes, for its scale
    // alone, and an output's mode may change while the surface stays on it.
    if (settledIn) {
      pacer().setRefreshRate(refreshRate());
    }
    if (outputChanged && !presenting) {
      followOutput();
    }
  }

  // The fastest pace: the refresh rate of the output the surface is on.
  double refreshRate() const {
    return globals.outputs.refreshRateOf(output).value_or(kFallbackRefreshRate);
  }

  // The scale the compositor prefers for the surface where it says one, else
  // the scale of the output the surface is on, or before it shows, the largest.
  PictureScale outputScale() const {
    return PictureScale::nearest(
        globals.fractionalScale.preferred().value_or(globals.outputs.scaleOf(output)));
  }

  // On an output of another scale the picture is shown again, sharp there.
  void followOutput() {
    outputChanged = false;
    // A soft picture the compositor scales to any output; it is sharpened once it stays.
    if (shownPicture() != nullptr && !shownSoft && shownScale != outputScale()) {
      present(*shownPicture(), Detail::sharp);
    }
  }

  // Waits until `deadline`, a key's repeat or the compositor's next event.
  void waitForEvents(Clock::TimePoint deadline) override {
    auto wakeAt = deadline;
    if (const auto repeat = keyRepeat.nextDue()) {
      wakeAt = std::min(wakeAt, *repeat);
    }
    // Repaints and answers made since the last wait must not wait in libwayland's buffer.
    const bool sent = connection->flush();
    const auto left = std::max(wakeAt - clock().now(), Clock::Duration::zero());
    const long long timeoutNs =
        wakeAt == Clock::TimePoint::max()
            ? -1
            : std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    connection->wait(timeoutNs, !sent);
  }

  bool firstPainted() const override { return settledIn; }

  void settleIn() {
    settledIn = true;
    pacer().setRefreshRate(refreshRate());
    // The first picture stays up for a refresh from when it is seen.
    pacer().holdFrom(clock().now());
  }

  // The compositor sends evdev key codes and a keymap: the character a key
  // types comes from xkbcommon under that keymap and the modifiers the
  // compositor reports. Esc types 27 that way too; keys that type nothing
  // deliver nothing.
  void addKeyPress(std::uint32_t key) {
    if (const auto character = keys.characterOf(key)) {
      keep(PendingInput::keyPress(*character));
    }
  }

  // Positions are in logical pixels with their fraction, at every scale, and
  // go to the handlers so. A click's place is the pixel it lies in, so a
  // position just left of or above the window is -1, not 0. Every motion is a
  // move, never merged.
  void movePointer(wl_fixed_t x, wl_fixed_t y) {
    pointerX = static_cast<int>(std::floor(wl_fixed_to_double(x)));
    pointerY = static_cast<int>(std::floor(wl_fixed_to_double(y)));
    keep(PendingInput::pointerMove(static_cast<float>(wl_fixed_to_double(x)),
                                   static_cast<float>(wl_fixed_to_double(y))));
  }

  // Virtual input devices come and go (a keyboard per typing program), and
  // with them the seat's capabilities: the keyboard and pointer are taken again
  // whenever the seat offers them.
  void takeSeatCapabilities(std::uint32_t capabilities) {
    const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (hasPointer && pointer == nullptr) {
      pointer = wl_seat_get_pointer(globals.seat);
      wl_pointer_add_listener(pointer, &kPointerListener, this);
    } else if (!hasPointer) {
      releasePointer();
    }
    if (hasKeyboard && keyboard == nullptr) {
      keyboard = wl_seat_get_keyboard(globals.seat);
      wl_keyboard_add_listener(keyboard, &kKeyboardListener, this);
    } else if (!hasKeyboard) {
      releaseKeyboard();
    }
  }

  void releasePointer() {
    if (pointer == nullptr) {
      return;
    }
    if (wl_pointer_get_version(pointer) >= kSeatReleaseVersion) {
      wl_pointer_release(pointer);
    } else {
      wl_pointer_destroy(pointer);
    }
    pointer = nullptr;
    pointerOnPicture = false;
  }

  void releaseKeyboard() {
    if (keyboard == nullptr) {
      return;
    }
    if (wl_keyboard_get_version(keyboard) >= kSeatReleaseVersion) {
      wl_keyboard_release(keyboard);
    } else {
      wl_keyboard_destroy(keyboard);
    }
    keyboard = nullptr;
    keyRepeat.stop();
  }

  // The window a listener's `data` points to.
  static WaylandWindow& of(void* data) { return *static_cast<WaylandWindow*>(data); }

  static const wl_registry_listener kRegistryListener;
  static const wl_surface_listener kSurfaceListener;
  static const wl_callback_listener kFrameListener;
  static const wl_seat_listener kSeatListener;
  static const wl_pointer_listener kPointerListener;
  static const wl_keyboard_listener kKeyboardListener;

  std::unique_ptr<DisplayConnection> connection;
  wl_display* display;
  int clientWidth;
  int clientHeight;
  wl_registry* registry = nullptr;
  Globals globals;
  xdg_wm_base* shell = nullptr;
  wl_surface* surface = nullptr;
  std::unique_ptr<WindowFrame> frame;
  // The output the surface was last shown on, whose refresh rate paces it and
  // whose scale sizes its pictures.
  const wl_output* output = nullptr;
  bool outputChanged = false;
  // How the picture on screen was presented, which an output of another scale shows soft.
  PictureScale shownScale = PictureScale::one();
  bool shownSoft = false;
  bool presenting = false;
  wl_callback* frameCallback = nullptr;
  JpegDecoder decoder;
  std::unique_ptr<PictureBuffers> buffers;
  bool settledIn = false;
  // A failure a listener noted, thrown once the dispatch has returned.
  std::optional<std::string> failure;
  wl_keyboard* keyboard = nullptr;
  TypedKeys keys;
  KeyRepeat keyRepeat;
  wl_pointer* pointer = nullptr;
  bool pointerOnPicture = false;
  int pointerX = 0;
  int pointerY = 0;
  ClickTracker clicks{clientWidth, clientHeight};
};

const wl_registry_listener WaylandWindow::kRegistryListener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
       std::uint32_t version) {
      Globals& globals = of(data).globals;
      const std::string_view offered = interface;
      if (offered == wl_compositor_interface.name && version >= kCompositorVersion) {
        globals.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, kCompositorVersion));
      } else if (offered == wl_shm_interface.name) {
        globals.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
      } else if (offered == wl_seat_interface.name && globals.seat == nullptr) {
        globals.seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatVersion)));
        wl_seat_add_listener(globals.seat, &kSeatListener, data);
      } else if (offered == zxdg_decoration_manager_v1_interface.name) {
        globals.decorations = static_cast<zxdg_decoration_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
      } else if (offered == xdg_wm_base_interface.name) {
        globals.shellName = name;
      } else if (offered == wl_output_interface.name) {
        globals.outputs.add(registry, name, version);
      } else {
        globals.fractionalScale.bind(registry, name, offered);
      }
    },
    [](void* data, wl_registry*, std::uint32_t name) { of(data).globals.outputs.remove(name); },
};

const wl_surface_listener WaylandWindow::kSurfaceListener = [] {
  wl_surface_listener calls{};
  calls.enter = [](void* data, wl_surface*, wl_output* output) {
    WaylandWindow& s = of(data);
    s.output = output;
    s.outputChanged = true;
  };
  calls.leave = [](void* data, wl_surface*, wl_output* output) {
    WaylandWindow& s = of(data);
    if (s.output == output) {
      s.output = nullptr;
      s.outputChanged = true;
    }
  };
  return calls;
}();

const wl_callback_listener WaylandWindow::kFrameListener = {
    [](void* data, wl_callback* callback, std::uint32_t) {
      WaylandWindow& s = of(data);
      wl_callback_destroy(callback);
      s.frameCallback = nullptr;
      // The window is first seen when the first frame callback comes.
      if (!s.settledIn) {
        s.settleIn();
      }
    },
};

const wl_seat_listener WaylandWindow::kSeatListener = {
    [](void* data, wl_seat*, std::uint32_t capabilities) {
      of(data).takeSeatCapabilities(capabilities);
    },
    [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener WaylandWindow::kPointerListener = [] {
  wl_pointer_listener calls{};
  calls.enter = [](void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x,
                   wl_fixed_t y) {
    WaylandWindow& s = of(data);
    // libdecor's title bar is made of surfaces of this program, and the
    // pointer's events on them reach this wl_pointer too: only those on the
    // picture's own surface are input.
    s.pointerOnPicture = surface == s.surface;
    if (s.pointerOnPicture) {
      s.movePointer(x, y);
    }
  };
  calls.leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    of(data).pointerOnPicture = false;
  };
  // While a button is held the compositor keeps the pointer on the surface that
  // took the press, so moves outside it still arrive, in its coordinates:
  // negative above or left of it.
  calls.motion = [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    WaylandWindow& s = of(data);
    if (s.pointerOnPicture) {
      s.movePointer(x, y);
    }
  };
  calls.button = [](void* data, wl_pointer*, std::uint32_t, std::uint32_t timeMs,
                    std::uint32_t button, std::uint32_t state) {
    WaylandWindow& s = of(data);
    if (!s.pointerOnPicture || button != BTN_LEFT) {
      return;
    }
    // Wayland has no double-click: a second press of the left button within
    // 500 ms and 4 pixels of the first is one (ClickTracker), as on X.
    const auto click = state == WL_POINTER_BUTTON_STATE_PRESSED
                           ? s.clicks.press(timeMs, s.pointerX, s.pointerY)
                           : s.clicks.release(s.pointerX, s.pointerY);
    if (click) {
      s.keep(*click);
    }
  };
  calls.axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {};
  calls.frame = [](void*, wl_pointer*) {};
  calls.axis_source = [](void*, wl_pointer*, std::uint32_t) {};
  calls.axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {};
  calls.axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {};
  return calls;
}();

const wl_keyboard_listener WaylandWindow::kKeyboardListener = [] {
  wl_keyboard_listener calls{};
  calls.keymap = [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                    std::uint32_t size) {
    WaylandWindow& s = of(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
      close(fd);
      s.failure = "the compositor sends a keymap of a kind xkbcommon does not read";
    } else if (!s.keys.takeKeymap(fd, size)) {
      s.failure = "cannot read the compositor's keymap";
    }
  };
  calls.enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {};
  calls.leave = [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    of(data).keyRepeat.stop();
  };
  calls.key = [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                 std::uint32_t state) {
    WaylandWindow& s = of(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
      s.keyRepeat.release(key);
      return;
    }
    s.addKeyPress(key);
    // The compositor does not repeat keys: the last key pressed repeats, at the
    // delay and rate of repeat_info, while it is held and the window has the
    // keyboard, as an X server repeats it.
    if (s.keys.repeats(key)) {
      s.keyRepeat.press(key, s.clock().now());
    }
  };
  calls.modifiers = [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                       std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    of(data).keys.setModifiers(depressed, latched, locked, group);
  };
  calls.repeat_info = [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    of(data).keyRepeat.setRate(rate, delay);
  };
  return calls;
}();

}  // namespace

std::unique_ptr<Window> openWindow(const WindowLayout& layout, const Clock& clock,
                                   std::unique_ptr<DisplayConnection> connection) {
  return std::make_unique<WaylandWindow>(layout, clock, std::move(connection));
}

}  // namespace morvane::platform::wayland

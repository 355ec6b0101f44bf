// Platform quirks this backend works around, newest last:
// 2026-12-13 SDL's software framebuffer on X11 goes through OpenGL unless
//            SDL_HINT_FRAMEBUFFER_ACCELERATION is "0"; without OpenGL the window
//            opens faster and presenting costs one shared-memory image copy.
// 2026-12-13 Characters come from text input events, not key symbols: "+" is
//            Shift+"=" on a US keyboard and the keypad gives its own symbols.
//            Esc produces no text event, so it is taken from its key event;
//            no key is read from both, so no press acts twice.
// 2026-12-13 A double-click is a second press with clicks == 2, after a press
//            and release with clicks == 1 that already made a click.
// 2026-12-13 SDL_PollEvent pumps the X queue on every call, so a stream of
//            pointer moves could keep an event pass going; one pump followed by
//            draining the queue handles only what was pending when the pass began.
// 2026-12-13 Without a display SDL falls back to its offscreen driver and runs
//            with no window at all; only the real window systems are allowed
//            (SDL_VIDEODRIVER in the environment still overrides this). Wayland
//            is tried only when WAYLAND_DISPLAY is set: libwayland prints a line
//            of its own when there is no compositor to connect to.
// 2026-12-13 Text input events come only while SDL sees the window focused;
//            without a window manager nobody gives it the focus, so the window
//            takes it when it opens.
// 2026-12-13 The first click on a window without focus is dropped unless
//            SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH is "1".
#include "platform/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/x11/jpeg_decoder.h"

namespace morvane::platform {
namespace {

constexpr int kFallbackRefreshRate = 60;
// Esc types no text, so its character code is delivered from its key event.
constexpr std::uint16_t kEscapeCharacter = 27;

std::string sdlFailure(std::string_view what) {
  return std::string(what) + ": " + SDL_GetError();
}

struct SdlVideo {
  SdlVideo() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      throw PlatformError(sdlFailure("cannot open the display"));
    }
  }
  ~SdlVideo() { SDL_Quit(); }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
};

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
struct SdlFree {
  void operator()(void* memory) const { SDL_free(memory); }
};

std::unique_ptr<SDL_Window, WindowDeleter> openWindow(const WindowLayout& layout) {
  const std::string caption(layout.caption);
  std::unique_ptr<SDL_Window, WindowDeleter> window(
      SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       layout.clientWidth, layout.clientHeight, 0));
  if (!window) {
    throw PlatformError(sdlFailure("cannot create the window"));
  }
  return window;
}

Clock::Duration refreshInterval(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int rate = SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0
                       ? mode.refresh_rate
                       : kFallbackRefreshRate;
  return Clock::Duration(std::chrono::seconds(1)) / rate;
}

}  // namespace

struct SdlWindow::State {
  State(const WindowLayout& layout, const Clock& timeSource)
      : clock(timeSource), window(openWindow(layout)), refresh(refreshInterval(window.get())) {
    SDL_SetWindowInputFocus(window.get());
    SDL_StartTextInput();
  }

  bool inside(int x, int y) const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.get(), &width, &height);
    return x >= 0 && y >= 0 && x < width && y < height;
  }

  void present(const EncodedPicture& picture) {
    const JpegDecoder::Pixels pixels = decoder.decode(picture);
    const std::unique_ptr<SDL_Surface, SurfaceDeleter> source(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<unsigned char*>(pixels.data), pixels.width, pixels.height, 32, pixels.pitch,
        SDL_PIXELFORMAT_XRGB8888));
    SDL_Surface* target = SDL_GetWindowSurface(window.get());
    if (!source || !target) {
      throw PlatformError(sdlFailure("cannot show " + std::string(picture.name)));
    }
    // Natural size from the top-left corner; the blit cuts off what does not fit.
    if (SDL_BlitSurface(source.get(), nullptr, target, nullptr) != 0 ||
        SDL_UpdateWindowSurface(window.get()) != 0) {
      throw PlatformError(sdlFailure("cannot show " + std::string(picture.name)));
    }
  }

  void deliverText(const char* utf8) {
    // UTF-32LE is known to both glibc's iconv and SDL's own; the
    // UCS-4-INTERNAL of SDL_iconv_utf8_ucs4 is unknown to glibc.
    const std::unique_ptr<char, SdlFree> codes(
        SDL_iconv_string("UTF-32LE", "UTF-8", utf8, SDL_strlen(utf8) + 1));
    if (!codes) {
      return;
    }
    for (const auto* unit = reinterpret_cast<const unsigned char*>(codes.get());; unit += 4) {
      const Uint32 code = unit[0] | unit[1] << 8 | unit[2] << 16 | Uint32{unit[3]} << 24;
      if (code == 0) {
        return;
      }
      if (code <= 0xFFFF) {
        handlers->onKeyPress(static_cast<std::uint16_t>(code));
      }
    }
  }

  void dispatch(const SDL_Event& event, Window& owner) {
    if (event.type == SDL_QUIT) {
      owner.quit();
    }
    switch (event.type) {
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED && shown != nullptr &&
            SDL_UpdateWindowSurface(window.get()) != 0) {
          throw PlatformError(sdlFailure("cannot redraw the window"));
        }
        break;
      case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE) {
          handlers->onKeyPress(kEscapeCharacter);
        }
        break;
      case SDL_TEXTINPUT:
        deliverText(event.text.text);
        break;
      case SDL_MOUSEMOTION:
        handlers->onPointerMove(event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
          if (event.button.clicks >= 2) {
            handlers->onDoubleClick();
          } else {
            leftPressedInside = inside(event.button.x, event.button.y);
          }
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) {
          const bool click = event.button.clicks == 1 && leftPressedInside &&
                             inside(event.button.x, event.button.y);
          leftPressedInside = false;
          if (click) {
            handlers->onClick();
          }
        }
        break;
      default:
        break;
    }
  }

  const Clock& clock;
  SdlVideo video;
  std::unique_ptr<SDL_Window, WindowDeleter> window;
  Clock::Duration refresh;
  Clock::TimePoint nextPresent{};
  JpegDecoder decoder;
  EventHandlers* handlers = nullptr;
  const EncodedPicture* shown = nullptr;
  bool leftPressedInside = false;
};

SdlWindow::SdlWindow(const WindowLayout& layout, const Clock& clock)
    : state_(std::make_unique<State>(layout, clock)) {}

SdlWindow::~SdlWindow() = default;

void SdlWindow::activate(EventHandlers& handlers) {
  state_->handlers = &handlers;
  handlers.onActivated();
}

void SdlWindow::showPicture(const EncodedPicture& picture) {
  // The loop shows once a pass. Waiting here for the display's next refresh,
  // whether or not the picture changes, keeps the fastest pace at the
  // display's rate instead of letting the loop spin.
  State& s = *state_;
  const auto now = s.clock.now();
  if (now < s.nextPresent) {
    std::this_thread::sleep_until(s.nextPresent);
  }
  s.nextPresent = std::max(now, s.nextPresent) + s.refresh;
  if (&picture == s.shown) {
    return;
  }
  s.present(picture);
  s.shown = &picture;
}

void SdlWindow::processPendingEvents() {
  SDL_PumpEvents();
  std::array<SDL_Event, 64> batch;
  for (;;) {
    const int count = SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()), SDL_GETEVENT,
                                     SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (count < 0) {
      throw PlatformError(sdlFailure("cannot read the window's events"));
    }
    if (count == 0) {
      return;
    }
    for (int i = 0; i < count; ++i) {
      state_->dispatch(batch[i], *this);
    }
  }
}

void SdlWindow::pauseUntil(Clock::TimePoint deadline) {
  std::this_thread::sleep_until(deadline);
}

void SdlWindow::quit() {
  throw QuitRequested{};
}

std::unique_ptr<Window> openNativeWindow(const WindowLayout& layout, const Clock& clock) {
  return std::make_unique<SdlWindow>(layout, clock);
}

void reportFailure(std::string_view message) {
  std::fprintf(stderr, "morvane: %.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace morvane::platform

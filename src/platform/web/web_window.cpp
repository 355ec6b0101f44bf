// Platform quirks this backend respects:
// - The page runs only while the program waits: its listeners, the
//   picture decoder and the display's frames all wait for the
//   program to give the browser its turn. Every pass gives it one,
//   as it waits for the display frame its picture is drawn in.
// - The blocking loop stays a loop: ASYNCIFY unwinds it at each
//   wait and rewinds it when the wait ends, through the virtual
//   Window calls. It needs exceptions done in JavaScript
//   (-fexceptions); WebAssembly's own exceptions crash its optimiser.
// - The display's refresh is requestAnimationFrame's, measured by the
//   page: 60, 120 or 144 Hz alike. A hidden tab gets no frames, so
//   the loop rests there until the page is shown again and carries
//   on from where it was, at the pace's schedule from then on.
// - The pictures travel beside the program, in one file that the
//   page fetches with it, frame 0 first, so that the program is small
//   and the first picture comes with it; the window finds each picture
//   by its name. The pass after a picture is prepared waits for it
//   to arrive, giving the browser its turn, and hands over the input
//   that comes meanwhile as it comes: on a slow link Esc and a
//   double-click end the start-up as they do on the desktop.
// - The browser decodes JPEG itself, off the page's thread
//   (createImageBitmap); the page decodes each picture as it arrives
//   and keeps it. A picture that does not decode is reported by the
//   page and ends the program at its next step.
// - document.title collapses runs of spaces: the caption's runs
//   become no-break spaces.
// - A key with Ctrl, Alt or Meta belongs to the browser (reload,
//   zoom, tabs); AltGr, which some systems report as Ctrl+Alt, types.
//   Keys are taken from the whole document, so a click beside the
//   picture does not deafen the program; Tab, Enter and Backspace
//   keep their meaning in the page as well.
// - Pointer capture while the left button is held keeps the moves
//   coming from outside the canvas, in its coordinates: negative
//   above or left of it.
// - The browser's click also follows a release outside the canvas
//   when the pointer is captured; a click here needs both the press
//   and the release on the picture.
// - A touch screen's double-tap is no double-click: made by chance
//   as easily as on purpose, it would end a page that must then be
//   reloaded. Taps are clicks; buttons under the picture type the
//   program's characters where the pointer is coarse.
// - Chromium may send no click for the first tap after a drag,
//   taking it for part of a gesture: taps on the picture and on the
//   buttons are told from the pointer's press and release.
#include "platform/web/web_window.h"

#include <emscripten.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/web/page_input.h"

namespace morvane::platform::web {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

// clang-format off
EM_JS(void, page_open, (const char* caption, int width, int height), {
  morvanePage.open(UTF8ToString(caption), width, height);
});

EM_JS(double, page_refresh_rate, (), {
  return morvanePage.refreshRate();
});

// Resolves once the picture is on the canvas in the first display frame that
// starts `earliestMilliseconds` from now or later, or at once when the page has failed.
EM_ASYNC_JS(void, page_present, (const char* name, std::size_t nameSize,
                                 double earliestMilliseconds), {
  await morvanePage.present(UTF8ToString(name, nameSize), earliestMilliseconds);
});

EM_JS(int, page_pending_inputs, (), {
  return morvanePage.pendingInputs();
});

EM_JS(void, page_take_input, (PageInput* input), {
  HEAP32.set(morvanePage.takeInput(), input >> 2);
});

EM_JS(void, page_event_pass, (), {
  morvanePage.eventPass();
});

// After the browser has had a turn: 1 once the picture named `name` has
// arrived (or the page has failed), 0 when input came first.
EM_ASYNC_JS(int, page_take_picture, (const char* name, std::size_t nameSize), {
  return await morvanePage.takePicture(UTF8ToString(name, nameSize)) ? 1 : 0;
});

// Resolves after `milliseconds`, or at once when the page has failed.
EM_ASYNC_JS(void, page_wait, (double milliseconds), {
  await morvanePage.wait(milliseconds);
});

// The page's failure as a malloc'ed string, or null while there is none.
EM_JS(char*, page_failure, (), {
  const failure = morvanePage.failure();
  return failure === null ? 0 : allocateUTF8(failure);
});

EM_JS(void, page_end, (), {
  morvanePage.end();
});
// clang-format on

}  // namespace

WebWindow::WebWindow(const WindowLayout& layout, const Clock& clock) : clock_(clock) {
  const std::string caption(layout.caption);
  page_open(caption.c_str(), layout.clientWidth, layout.clientHeight);
}

void WebWindow::activate(EventHandlers& handlers) {
  handlers_ = &handlers;
  handlers.onActivated();
}

void WebWindow::showPicture(const EncodedPicture& picture) {
  pacer_.setRefreshRate(page_refresh_rate());
  const auto now = clock_.now();
  const auto turn = pacer_.takeTurn(now);
  // A display frame's time is when it starts, which may lie up to half a
  // refresh either side of the turn counted here.
  const auto earliest = Milliseconds(turn - now) - Milliseconds(pacer_.refresh()) / 2;
  page_present(picture.name.data(), picture.name.size(), earliest.count());
  throwIfThePageFailed();
}

void WebWindow::preparePicture(const EncodedPicture& picture) {
  awaited_ = &picture;
}

void WebWindow::processPendingEvents() {
  page_event_pass();
  // The page may still be fetching the picture prepared last: input that
  // comes meanwhile is handed over as it comes, so that a quit ends the wait.
  if (awaited_ != nullptr) {
    while (page_take_picture(awaited_->name.data(), awaited_->name.size()) == 0) {
      handOverPageInput();
    }
    awaited_ = nullptr;
  }
  handOverPageInput();
}

void WebWindow::handOverPageInput() {
  throwIfThePageFailed();
  for (int pending = page_pending_inputs(); pending > 0; --pending) {
    PageInput input{};
    page_take_input(&input);
    pending_.add({static_cast<PendingInput::Kind>(input.kind),
                  static_cast<std::uint16_t>(input.characterCode), input.x, input.y});
  }
  pending_.handOver(*handlers_);
}

void WebWindow::pauseUntil(Clock::TimePoint deadline) {
  // A timer may fire a little early by the program's clock; it is set again for the rest.
  for (auto left = deadline - clock_.now(); left > Clock::Duration::zero();
       left = deadline - clock_.now()) {
    page_wait(Milliseconds(left).count());
    throwIfThePageFailed();
  }
}

void WebWindow::quit() {
  page_end();
  throw QuitRequested{};
}

void WebWindow::throwIfThePageFailed() const {
  char* failure = page_failure();
  if (failure == nullptr) {
    return;
  }
  std::string message(failure);
  std::free(failure);
  throw PlatformError(message);
}

}  // namespace morvane::platform::web

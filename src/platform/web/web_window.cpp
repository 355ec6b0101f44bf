// The window as a canvas in a web page: the program's side of the calls into
// the page (page/window_side.js), which draws the pictures and queues the input.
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
  HEAPF32.set(morvanePage.takeInput(), input >> 2);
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
  // The display's refresh is requestAnimationFrame's, measured by the page:
  // 60, 120 or 144 Hz alike.
  pacer_.setRefreshRate(page_refresh_rate());
  const auto now = clock_.now();
  const auto turn = pacer_.takeTurn(now);
  // A display frame's time is when it starts, which may lie up to half a
  // refresh either side of the turn counted here.
  const auto earliest = Milliseconds(turn - now) - Milliseconds(pacer_.refresh()) / 2;
  // The page runs only while the program waits: its listeners, the picture
  // decoder and the display's frames all wait for the browser's turn, which
  // every pass gives it here as it waits for the display frame its picture is
  // drawn in. A hidden tab gets no frames, so the loop rests here until the
  // page is shown again and carries on at the pace's schedule from then on.
  // The browser decodes the picture itself, off the page's thread; one that
  // does not decode fails the page, which ends the program just below.
  page_present(picture.name.data(), picture.name.size(), earliest.count());
  throwIfThePageFailed();
}

void WebWindow::preparePicture(const EncodedPicture& picture) {
  awaited_ = &picture;
}

void WebWindow::processPendingEvents() {
  // The pictures travel beside the program, in one file the page fetches with
  // it, and the page finds each by its name. It may still be fetching the
  // picture prepared last: the pass waits for it, giving the browser its turn,
  // and hands over the input that comes meanwhile as it comes, so that on a
  // slow link Esc and a double-click end the start-up as they do on the desktop.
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
    pending_.add({static_cast<PendingInput::Kind>(static_cast<int>(input.kind)),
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

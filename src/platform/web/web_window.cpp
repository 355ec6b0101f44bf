// Platform quirks this backend works around, newest last:
// 2026-12-13 The page runs only while the program waits: its listeners, the
//            picture decoder and the display's frames all wait for the
//            program to give the browser its turn. Every pause gives it at
//            least one turn, however short, or a pause of no counts would
//            keep the page from ever taking input.
// 2026-12-13 The blocking loop stays a loop: ASYNCIFY unwinds it at each
//            pause and rewinds it when the pause ends, through the virtual
//            Window calls. It needs exceptions done in JavaScript
//            (-fexceptions); WebAssembly's own exceptions crash its optimiser.
// 2026-12-13 Nested timers are clamped to 4 ms, so the last few ms of a pause
//            are waited out message by message on a MessageChannel (page.js).
// 2026-12-13 The browser decodes JPEG itself, off the main thread
//            (createImageBitmap); the decoding is asynchronous, so a picture
//            that does not decode is reported by the page and ends the
//            program at its next pause.
// 2026-12-13 Drawing waits for the display's next frame; of the pictures shown
//            meanwhile only the latest is drawn, but none that has begun
//            decoding is dropped, so frame 0 is always the first drawn.
// 2026-12-13 document.title collapses runs of spaces: the caption's runs
//            become no-break spaces.
// 2026-12-13 A key with Ctrl, Alt or Meta belongs to the browser (reload,
//            zoom, tabs); AltGr, which some systems report as Ctrl+Alt, types.
// 2026-12-13 Pointer capture while the left button is held keeps the moves
//            coming from outside the canvas, in its coordinates: negative
//            above or left of it.
// 2026-12-13 The browser's click also follows a release outside the canvas
//            when the pointer is captured; a click here needs both the press
//            and the release on the picture.
#include "platform/web/web_window.h"

#include <emscripten.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace morvane::platform::web {
namespace {

// The kinds of input as page.js numbers them.
constexpr PendingInput::Kind kInputKinds[] = {
    PendingInput::Kind::click, PendingInput::Kind::doubleClick, PendingInput::Kind::keyPress,
    PendingInput::Kind::pointerMove};

struct PageInput {
  std::int32_t kind;
  std::int32_t characterCode;
  std::int32_t x;
  std::int32_t y;
};

// clang-format off
EM_JS(void, page_open, (const char* caption, int width, int height), {
  morvanePage.open(UTF8ToString(caption), width, height);
});

EM_JS(void, page_show, (const unsigned char* bytes, std::size_t size, const char* name,
                        std::size_t nameSize), {
  morvanePage.show(bytes, size, UTF8ToString(name, nameSize));
});

EM_JS(int, page_pending_inputs, (), {
  return morvanePage.pendingInputs();
});

EM_JS(void, page_take_input, (PageInput* input), {
  morvanePage.takeInput(input);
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
  if (&picture == shown_) {
    return;
  }
  page_show(picture.jpeg.data(), picture.jpeg.size(), picture.name.data(), picture.name.size());
  shown_ = &picture;
}

void WebWindow::processPendingEvents() {
  throwIfThePageFailed();
  for (int pending = page_pending_inputs(); pending > 0; --pending) {
    PageInput input{};
    page_take_input(&input);
    pending_.add({kInputKinds[input.kind], static_cast<std::uint16_t>(input.characterCode), input.x,
                  input.y});
  }
  pending_.handOver(*handlers_);
}

void WebWindow::pauseUntil(Clock::TimePoint deadline) {
  do {
    throwIfThePageFailed();
    const auto left = std::chrono::duration<double, std::milli>(deadline - clock_.now());
    page_wait(left.count());
  } while (clock_.now() < deadline);
  throwIfThePageFailed();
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

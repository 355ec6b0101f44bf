/*
 * Plays scripted input to the handlers and records each picture shown with its pass number and
 * time. One processPendingEvents call is one pass, which delivers the events filed under that
 * pass's number. activate must run before a pass that has events, since they go through the
 * pointer it stores.
 */
#include "platform/scripted/scripted_window.h"

#include <algorithm>

namespace morvane::platform {

void ScriptedWindow::activate(EventHandlers& handlers) {
  handlers_ = &handlers;
  handlers.onActivated();
}

void ScriptedWindow::showPicture(const EncodedPicture& picture) {
  shown_.push_back({picture.name, passesMade_, clock_.now()});
}

void ScriptedWindow::processPendingEvents() {
  if (passesMade_ == passesToRun_) {
    throw ScriptFinished{};
  }
  // The count rises before the lookup, so a picture shown by a handler is recorded under the same
  // pass number as the event that caused it.
  ++passesMade_;
  const auto events = script_.find(passesMade_);
  if (events == script_.end()) {
    return;
  }
  for (const ScriptedEvent& event : events->second) {
    switch (event.kind) {
      case ScriptedEvent::Kind::click:
        handlers_->onClick();
        break;
      case ScriptedEvent::Kind::doubleClick:
        handlers_->onDoubleClick();
        break;
      case ScriptedEvent::Kind::keyPress:
        handlers_->onKeyPress(event.characterCode);
        break;
      case ScriptedEvent::Kind::pointerMove:
        handlers_->onPointerMove(event.x, event.y);
        break;
    }
  }
}

void ScriptedWindow::pauseUntil(Clock::TimePoint deadline) {
  // A deadline already past advances the clock by zero, never backwards.
  clock_.advance(std::max(deadline - clock_.now(), Clock::Duration::zero()));
}

void ScriptedWindow::quit() {
  quitInPass_ = passesMade_;
  throw QuitRequested{};
}

}  // namespace morvane::platform

/*
 * Drives an event loop from a script: each pass delivers the inputs set for its number, pictures
 * are recorded with the pass count and fake time, and an exception ends the run.
 */
#include "support/scripted_window.h"

#include <algorithm>

namespace morvane::platform {

void ScriptedWindow::activate(EventHandlers& handlers) {
  handlers_ = &handlers;
  handlers.onActivated();
}

void ScriptedWindow::showPicture(const EncodedPicture& picture) {
  shown_.push_back({picture.name, passesMade_, clock_.now()});
}

void ScriptedWindow::preparePicture(const EncodedPicture& picture) {
  prepared_.push_back({picture.name, passesMade_, clock_.now()});
}

void ScriptedWindow::processPendingEvents() {
  if (passesMade_ == passesToRun_) {
    throw ScriptFinished{};
  }
  ++passesMade_;
  const auto events = script_.find(passesMade_);
  if (events == script_.end()) {
    return;
  }
  for (const PendingInput& event : events->second) {
    // activate must have set handlers_ before a pass with events.
    deliver(*handlers_, event);
  }
}

void ScriptedWindow::pauseUntil(Clock::TimePoint deadline) {
  // A deadline already past adds zero, so time never runs back.
  clock_.advance(std::max(deadline - clock_.now(), Clock::Duration::zero()));
}

void ScriptedWindow::quit() {
  quitInPass_ = passesMade_;
  throw QuitRequested{};
}

}  // namespace morvane::platform

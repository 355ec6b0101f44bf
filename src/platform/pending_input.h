#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace morvane::platform {

// Input as the handlers take it, kept from its arrival until the event pass
// that hands it over: twelve bytes an event, however many come in one pause.
struct PendingInput {
  enum class Kind : std::uint8_t { click, doubleClick, keyPress, pointerMove };
  Kind kind;
  std::uint16_t characterCode = 0;
  float x = 0;
  float y = 0;

  static PendingInput click() { return {Kind::click}; }
  static PendingInput doubleClick() { return {Kind::doubleClick}; }
  static PendingInput keyPress(std::uint16_t code) { return {Kind::keyPress, code}; }
  static PendingInput pointerMove(float x, float y) { return {Kind::pointerMove, 0, x, y}; }
};

// Calls the handler that takes `input`: the one place an input's kind is told.
inline void deliver(EventHandlers& handlers, const PendingInput& input) {
  switch (input.kind) {
    case PendingInput::Kind::click:
      handlers.onClick();
      break;
    case PendingInput::Kind::doubleClick:
      handlers.onDoubleClick();
      break;
    case PendingInput::Kind::keyPress:
      handlers.onKeyPress(input.characterCode);
      break;
    case PendingInput::Kind::pointerMove:
      handlers.onPointerMove(input.x, input.y);
      break;
  }
}

// Input that arrived and has not been handed over yet, oldest first.
class PendingInputQueue {
 public:
  void add(const PendingInput& input) { inputs_.push_back(input); }

  // Hands every input kept so far to `handlers`, oldest first, then forgets
  // them. Memory a flood needed is given back rather than kept for good. A
  // handler that quits leaves the rest undelivered, as nothing after a quit runs.
  void handOver(EventHandlers& handlers) {
    for (const PendingInput& input : inputs_) {
      deliver(handlers, input);
    }
    inputs_.clear();
    if (inputs_.capacity() > kCapacityToKeep) {
      inputs_.shrink_to_fit();
    }
  }

 private:
  static constexpr std::size_t kCapacityToKeep = 4096;
  std::vector<PendingInput> inputs_;
};

}  // namespace morvane::platform

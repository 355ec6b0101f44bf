#pragma once

#include <type_traits>

namespace morvane::platform::web {

// An input as the page writes it into the program's memory: one HEAPF32 slot
// a field, in the order below, the kind numbered as PendingInput::Kind. A
// float holds every kind and character code exactly, and a position's fraction.
// The build writes the fields' order and the kinds' numbers into the page
// (src/shared_values/), so that the page cannot write another layout.
struct PageInput {
  float kind;
  float characterCode;
  float x;
  float y;
};
static_assert(std::is_standard_layout_v<PageInput> && sizeof(PageInput) == 4 * sizeof(float),
              "every field of PageInput is one 32-bit slot");

}  // namespace morvane::platform::web

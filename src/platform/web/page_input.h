#pragma once

#include <cstdint>
#include <type_traits>

namespace morvane::platform::web {

// An input as the page writes it into the program's memory: one HEAP32 slot
// a field, in the order below, the kind numbered as PendingInput::Kind.
// The build writes the fields' order and the kinds' numbers into the page
// (src/shared_values/), so that the page cannot write another layout.
struct PageInput {
  std::int32_t kind;
  std::int32_t characterCode;
  std::int32_t x;
  std::int32_t y;
};
static_assert(std::is_standard_layout_v<PageInput> && sizeof(PageInput) == 4 * sizeof(std::int32_t),
              "every field of PageInput is one 32-bit slot");

}  // namespace morvane::platform::web

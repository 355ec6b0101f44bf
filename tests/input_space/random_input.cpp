#include "input_space/random_input.h"

#include <array>
#include <limits>
#include <string_view>

#include "input/keyboard.h"
#include "ui/main_window.h"
#include "ui/picture_area.h"

namespace morvane::input_space {
namespace {

// The command characters and near misses that must change nothing.
constexpr std::u16string_view kChosenCharacters = u"-+,/*. =_0<>?;:qZ\u00b7\u2212";

constexpr int kRight = ui::kClientWidth - 1;
constexpr int kBottom = ui::kClientHeight - 1;
constexpr int kAreaBottom = ui::kPictureAreaHeight - 1;

// Either side of each edge of the client area and of the picture area below it.
constexpr std::array kEdgeXs = {-1, 0, 1, kRight - 1, kRight, kRight + 1};
constexpr std::array kEdgeYs = {-1, 0, 1, kBottom, kBottom + 1, kAreaBottom, kAreaBottom + 1};

// X11 and Win32 report pointer positions in 16 bits, relative to the window,
// so a held button dragged far away gives anything in this range.
constexpr int kMin16 = std::numeric_limits<std::int16_t>::min();
constexpr int kMax16 = std::numeric_limits<std::int16_t>::max();
constexpr std::array kExtremes16 = {kMin16, kMin16 + 1, -1, 0, 1, kMax16 - 1, kMax16};
// The window interface takes any int; nothing may break if a window reported more.
constexpr std::array kExtremesInt = {std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::min() + 1,
                                     kMin16 - 1,
                                     kMax16 + 1,
                                     std::numeric_limits<int>::max() - 1,
                                     std::numeric_limits<int>::max()};

}  // namespace

int RandomInput::uniform(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random_);
}

bool RandomInput::oneIn(int n) {
  return uniform(1, n) == 1;
}

bool RandomInput::nextPass(std::vector<PendingInput>& events) {
  if (eventsLeft_ <= 0) {
    return false;
  }
  // Mostly a few events a pause, now and then a flood held back by a long one.
  const int size = uniform(0, 99);
  const int count = size < 35   ? 0
                    : size < 90 ? uniform(1, 4)
                    : size < 99 ? uniform(5, 40)
                                : uniform(41, 400);
  for (int i = 0; i < count; ++i) {
    events.push_back(event());
  }
  eventsLeft_ -= count;
  return true;
}

// A quit one event in 5000 on average, so a run lasts a few thousand events
// and every run passes through start-up again.
PendingInput RandomInput::event() {
  const int kind = uniform(0, 9999);
  if (kind == 0) {
    return PendingInput::doubleClick();
  }
  if (kind == 1) {
    return PendingInput::keyPress(input::kEscapeCode);
  }
  if (kind < 1000) {
    return PendingInput::click();
  }
  if (kind < 5500) {
    return PendingInput::keyPress(characterCode());
  }
  return pointerMove();
}

// Half the keys type a chosen character, half any 16-bit code (Esc among them).
std::uint16_t RandomInput::characterCode() {
  if (oneIn(2)) {
    return kChosenCharacters[static_cast<std::size_t>(
        uniform(0, static_cast<int>(kChosenCharacters.size()) - 1))];
  }
  return static_cast<std::uint16_t>(uniform(0, std::numeric_limits<std::uint16_t>::max()));
}

PendingInput RandomInput::pointerMove() {
  int x = 0;
  int y = 0;
  switch (uniform(0, 5)) {
    case 0:  // over the visible picture
      x = uniform(0, kRight);
      y = uniform(0, kBottom);
      break;
    case 1:  // on an edge, or just past it
      x = oneIn(2) ? anyOf(kEdgeXs) : uniform(0, kRight);
      y = oneIn(2) ? anyOf(kEdgeYs) : uniform(0, kBottom);
      break;
    case 2:  // below the client area: the picture area's hidden rows and beyond
      x = uniform(-100, kRight + 100);
      y = uniform(kBottom + 1, kAreaBottom + 400);
      break;
    case 3:  // dragged anywhere with a button held
      x = uniform(kMin16, kMax16);
      y = uniform(kMin16, kMax16);
      break;
    case 4:  // the ends of the window system's range
      x = anyOf(kExtremes16);
      y = anyOf(kExtremes16);
      break;
    default:  // beyond it
      x = oneIn(2) ? anyOf(kExtremesInt)
                   : uniform(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      y = oneIn(2) ? anyOf(kExtremesInt)
                   : uniform(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      break;
  }
  return PendingInput::pointerMove(static_cast<float>(x), static_cast<float>(y));
}

}  // namespace morvane::input_space

/*
 * Turns key codes into 16-bit characters. takeKeymap compiles the keymap and starts a state for
 * it, setModifiers keeps that state current, and characterOf reads it. Until a keymap is accepted,
 * modifiers are dropped and no key types or repeats.
 */
#include "platform/wayland/typed_keys.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/window.h"

namespace morvane::platform::wayland {
namespace {

// Wayland sends evdev key codes; xkbcommon numbers keys as X does, 8 higher.
constexpr std::uint32_t kEvdevToXkb = 8;
constexpr std::uint32_t kLargestCharacterCode = 0xFFFF;

}  // namespace

void TypedKeys::ContextDeleter::operator()(xkb_context* context) const {
  xkb_context_unref(context);
}
void TypedKeys::KeymapDeleter::operator()(xkb_keymap* keymap) const {
  xkb_keymap_unref(keymap);
}
void TypedKeys::StateDeleter::operator()(xkb_state* state) const {
  xkb_state_unref(state);
}

TypedKeys::TypedKeys() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
  if (!context_) {
    throw PlatformError("cannot start xkbcommon");
  }
}

TypedKeys::~TypedKeys() = default;

bool TypedKeys::takeKeymap(int fd, std::uint32_t size) {
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping outlives the descriptor, and closing it here covers the failure below as well.
  close(fd);
  if (text == MAP_FAILED) {
    return false;
  }
  // The text ends with its terminating zero, within `size`.
  keymap_.reset(xkb_keymap_new_from_string(context_.get(), static_cast<const char*>(text),
                                           XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
  munmap(text, size);
  // The new state starts with no modifiers held. Text that does not compile clears the earlier
  // keymap and state too, whereas a failed mapping leaves them as they were.
  state_.reset(keymap_ ? xkb_state_new(keymap_.get()) : nullptr);
  return state_ != nullptr;
}

void TypedKeys::setModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                             std::uint32_t group) {
  if (state_) {
    // The compositor's group is passed as the locked layout, with none depressed or latched.
    xkb_state_update_mask(state_.get(), depressed, latched, locked, 0, 0, group);
  }
}

std::optional<std::uint16_t> TypedKeys::characterOf(std::uint32_t key) const {
  if (!state_) {
    return std::nullopt;
  }
  // On a US layout key 30 becomes 38 and gives 97, or 65 with Shift; 0 means that the key types
  // nothing.
  const std::uint32_t character = xkb_state_key_get_utf32(state_.get(), key + kEvdevToXkb);
  if (character == 0 || character > kLargestCharacterCode) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(character);
}

bool TypedKeys::repeats(std::uint32_t key) const {
  return keymap_ && xkb_keymap_key_repeats(keymap_.get(), key + kEvdevToXkb) != 0;
}

}  // namespace morvane::platform::wayland

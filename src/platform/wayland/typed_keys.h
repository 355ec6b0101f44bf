#pragma once

#include <cstdint>
#include <memory>
#include <optional>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace morvane::platform::wayland {

// What the keys type under the keymap the compositor sends, through
// xkbcommon: "+" is Shift+"=" on a US layout, and the keypad's keys type the
// same characters as the others.
class TypedKeys {
 public:
  TypedKeys();
  ~TypedKeys();
  TypedKeys(const TypedKeys&) = delete;
  TypedKeys& operator=(const TypedKeys&) = delete;

  // From wl_keyboard.keymap: the keymap's text, `size` bytes in `fd`, which
  // this closes. False if it is not a keymap xkbcommon reads.
  bool takeKeymap(int fd, std::uint32_t size);
  // From wl_keyboard.modifiers.
  void setModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                    std::uint32_t group);

  // The character the key (an evdev key code, as Wayland sends it) types now;
  // nullopt for keys that type none (arrows, Shift) or one beyond 16 bits.
  std::optional<std::uint16_t> characterOf(std::uint32_t key) const;
  bool repeats(std::uint32_t key) const;

 private:
  struct ContextDeleter {
    void operator()(xkb_context* context) const;
  };
  struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const;
  };
  struct StateDeleter {
    void operator()(xkb_state* state) const;
  };
  std::unique_ptr<xkb_context, ContextDeleter> context_;
  std::unique_ptr<xkb_keymap, KeymapDeleter> keymap_;
  std::unique_ptr<xkb_state, StateDeleter> state_;
};

}  // namespace morvane::platform::wayland

// What keys type under a keymap as a compositor sends it: characters by the layout and the
// modifiers, not by the key.
#include "platform/wayland/typed_keys.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

namespace morvane::platform::wayland {
namespace {

// A US layout's keymap, in a file as a compositor hands it over.
int usKeymapFile(std::uint32_t& size, xkb_mod_mask_t& shift) {
  // The keymap is compiled from names and written back as text, so the test needs no stored keymap
  // file.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  // The keymap gives the modifier's index, while the modifier state is a mask of bits: index 0
  // becomes mask 1.
  shift = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
  // The size counts the terminating zero byte as well as the text.
  size = static_cast<std::uint32_t>(std::strlen(text) + 1);
  // The file lives in memory only and has no path, so it vanishes when its last descriptor and
  // mapping are gone.
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  EXPECT_EQ(write(fd, text, size), static_cast<ssize_t>(size));
  std::free(text);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return fd;
}

// Keys go in by their Linux event codes, and the expected result is the character the US layout
// gives them. Escape counts as typing character 27, whereas arrows, function keys and Shift itself
// type nothing and give no value.
TEST(TypedKeys, AreWhatTheLayoutTypesUnderTheModifiers) {
  TypedKeys keys;
  std::uint32_t size = 0;
  xkb_mod_mask_t shift = 0;
  const int keymap = usKeymapFile(size, shift);
  ASSERT_TRUE(keys.takeKeymap(keymap, size));

  EXPECT_EQ(keys.characterOf(KEY_EQUAL), u'=');
  EXPECT_EQ(keys.characterOf(KEY_KPPLUS), u'+');
  EXPECT_EQ(keys.characterOf(KEY_KPASTERISK), u'*');
  EXPECT_EQ(keys.characterOf(KEY_KPSLASH), u'/');
  EXPECT_EQ(keys.characterOf(KEY_SPACE), u' ');
  EXPECT_EQ(keys.characterOf(KEY_ESC), 27);
  EXPECT_EQ(keys.characterOf(KEY_LEFT), std::nullopt);
  EXPECT_EQ(keys.characterOf(KEY_LEFTSHIFT), std::nullopt);
  EXPECT_EQ(keys.characterOf(KEY_F1), std::nullopt);
  EXPECT_TRUE(keys.repeats(KEY_EQUAL));

  // Only Shift's bit is set, in the first mask. The state stays in force for the lookups below, so
  // the key that gave "=" above now gives "+".
  keys.setModifiers(shift, 0, 0, 0);
  EXPECT_EQ(keys.characterOf(KEY_EQUAL), u'+');  // Shift+"=" on a US keyboard
  EXPECT_EQ(keys.characterOf(KEY_8), u'*');
  EXPECT_EQ(keys.characterOf(KEY_COMMA), u'<');
}

// Before a keymap is taken, a lookup must give an empty answer rather than fail, and no key
// repeats.
TEST(TypedKeys, WithoutAKeymapNothingIsTyped) {
  TypedKeys keys;
  EXPECT_EQ(keys.characterOf(KEY_A), std::nullopt);
  EXPECT_FALSE(keys.repeats(KEY_A));
}

// The text is delivered whole and in the right kind of file, so only its content can be the reason
// for the refusal. Afterwards the object still types nothing, as if no keymap had come.
TEST(TypedKeys, AKeymapThatDoesNotCompileIsRefused) {
  TypedKeys keys;
  const char text[] = "xkb_keymap { nonsense };";
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  ASSERT_EQ(write(fd, text, sizeof text), static_cast<ssize_t>(sizeof text));
  EXPECT_FALSE(keys.takeKeymap(fd, sizeof text));
  EXPECT_EQ(keys.characterOf(KEY_A), std::nullopt);
}

}  // namespace
}  // namespace morvane::platform::wayland

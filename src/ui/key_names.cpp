/*
 * Turns key characters into readable names and joins them into a phrase, passing each name through
 * the caller's choice of function.
 */
#include "ui/key_names.h"

#include "input/keyboard.h"

namespace morvane::ui {

std::string keyName(char16_t character) {
  if (character == u' ') {
    return "Space";
  }
  if (character == input::kEscapeCode) {
    return "Esc";
  }
  // The cast keeps a single byte, so only ASCII characters come out as themselves.
  return std::string(1, static_cast<char>(character));
}

std::string plainKeyName(std::string_view name) {
  return std::string(name);
}

std::string keyNamesInWords(std::u16string_view characters,
                            std::string (*marked)(std::string_view name)) {
  std::string words;
  for (std::size_t index = 0; index < characters.size(); ++index) {
    if (index > 0) {
      words += index + 1 == characters.size() ? " or " : ", ";
    }
    words += marked(keyName(characters[index]));
  }
  return words;
}

}  // namespace morvane::ui

#pragma once

#include <string>
#include <string_view>

namespace morvane::ui {

// The name a key goes by, from the character it types: "Space", "Esc" or the character itself.
std::string keyName(char16_t character);

// A key's name as it stands in a text of no mark-up, such as --help.
std::string plainKeyName(std::string_view name);

// "a", "a or b", "a, b or c": the names of the keys that type `characters`, in their order, each
// as `marked` writes it in the text it goes into.
std::string keyNamesInWords(std::u16string_view characters,
                            std::string (*marked)(std::string_view name) = plainKeyName);

}  // namespace morvane::ui

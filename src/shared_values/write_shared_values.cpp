// Writes what the files made beside the program take from it, as CMake set() commands: for the
// web page, the picture's size, the refresh rate assumed until measured, the characters its
// buttons type, the numbers of the kinds of input and the order of an input's fields; and the
// words for the controls, marked up for the web page, the manual page and the README's key table,
// and the caption the README quotes. Built from the program's own headers and run at build time,
// so that none of those files can say other than the program does.
// Usage: write_shared_values <output.cmake>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "input/keyboard.h"
#include "platform/pending_input.h"
#include "platform/presentation_pacer.h"
#include "platform/web/page_input.h"
#include "ui/controls_help.h"
#include "ui/key_names.h"
#include "ui/main_window.h"

namespace {

using morvane::platform::PendingInput;
using morvane::platform::web::PageInput;

// The page's names for the kinds of input it queues, by which its script calls them.
struct PageKind {
  std::string_view name;
  PendingInput::Kind kind;
};
constexpr std::array kPageKinds{
    PageKind{"click", PendingInput::Kind::click},
    PageKind{"doubleClick", PendingInput::Kind::doubleClick},
    PageKind{"keyPress", PendingInput::Kind::keyPress},
    PageKind{"pointerMove", PendingInput::Kind::pointerMove},
};

// The fields of an input as the page writes it into the program's memory, by the names its
// script gives them.
struct PageField {
  std::string_view name;
  std::size_t offset;
  std::size_t size;
};
constexpr std::array kPageFields{
    PageField{"kind", offsetof(PageInput, kind), sizeof(PageInput::kind)},
    PageField{"characterCode", offsetof(PageInput, characterCode),
              sizeof(PageInput::characterCode)},
    PageField{"x", offsetof(PageInput, x), sizeof(PageInput::x)},
    PageField{"y", offsetof(PageInput, y), sizeof(PageInput::y)},
};
// A field the page did not write would keep whatever the program's memory held.
static_assert(
    [] {
      std::size_t size = 0;
      for (const PageField& field : kPageFields) {
        size += field.size;
      }
      return size == sizeof(PageInput);
    }(),
    "the page writes every field of PageInput");

std::string join(const std::vector<std::string>& parts, std::string_view between) {
  std::string joined;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    if (index > 0) {
      joined += between;
    }
    joined += parts[index];
  }
  return joined;
}

std::string replaced(std::string_view text, char character, std::string_view by) {
  std::string result;
  for (const char c : text) {
    if (c == character) {
      result += by;
    } else {
      result += c;
    }
  }
  return result;
}

std::string capitalised(std::string_view text) {
  std::string result(text);
  if (!result.empty()) {
    result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
  }
  return result;
}

std::string html(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string marked(std::string_view before, std::string_view name, std::string_view after) {
  std::string text(before);
  text += name;
  text += after;
  return text;
}

std::string htmlKeyName(std::string_view name) {
  return html(name);
}
std::string markedHtmlKeyName(std::string_view name) {
  return marked("<kbd>", html(name), "</kbd>");
}
// A minus in roff is \-; a bare - is a hyphen, which may print as another character.
std::string roffKeyName(std::string_view name) {
  return replaced(name, '-', "\\-");
}
std::string markdownKeyName(std::string_view name) {
  return marked("`", name, "`");
}

std::string number(auto value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

class CMakeValues {
 public:
  void set(std::string_view name, std::string_view value) {
    text_ += "set(";
    text_ += name;
    text_ += " \"";
    for (const char c : value) {
      switch (c) {
        case '\\':
        case '"':
        case '$':
          text_ += '\\';
          text_ += c;
          break;
        case '\n':
          text_ += "\\n";
          break;
        default:
          text_ += c;
      }
    }
    text_ += "\")\n";
  }

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

void setPageValues(CMakeValues& values) {
  values.set("PICTURE_WIDTH", number(morvane::ui::kClientWidth));
  values.set("PICTURE_HEIGHT", number(morvane::ui::kClientHeight));
  values.set("FALLBACK_REFRESH_RATE", number(morvane::platform::kFallbackRefreshRate));
  // A button types the first of its command's characters.
  const auto code = [](std::u16string_view keys) { return number(std::uint32_t{keys.front()}); };
  values.set("RUN_BACKWARD_CODE", code(morvane::input::kRunBackwardKeys));
  values.set("RUN_FORWARD_CODE", code(morvane::input::kRunForwardKeys));
  values.set("STOP_OR_STEP_BACK_CODE", code(morvane::input::kStopOrStepBackKeys));
  values.set("STOP_OR_STEP_FORWARD_CODE", code(morvane::input::kStopOrStepForwardKeys));
  values.set("QUIT_CODE", code(morvane::input::kQuitKeys));

  std::vector<std::string> kinds;
  for (const PageKind& kind : kPageKinds) {
    kinds.push_back(std::string(kind.name) + ":" + number(static_cast<unsigned>(kind.kind)));
  }
  values.set("INPUT_KINDS", join(kinds, " "));

  auto fields = kPageFields;
  std::ranges::sort(fields, {}, &PageField::offset);
  std::vector<std::string> fieldNames;
  for (const PageField& field : fields) {
    fieldNames.emplace_back(field.name);
  }
  values.set("INPUT_FIELDS", join(fieldNames, " "));
}

void setControlsWords(CMakeValues& values) {
  using morvane::ui::keyNamesInWords;
  std::vector<std::string> shown;
  std::vector<std::string> heard;
  std::vector<std::string> manualKeys;
  std::vector<std::string> readmeRows;
  for (const morvane::ui::KeyHelp& help : morvane::ui::kKeyHelp) {
    shown.push_back(keyNamesInWords(help.characters, markedHtmlKeyName) + " " + html(help.does));
    heard.push_back(keyNamesInWords(help.characters, htmlKeyName) + " " + html(help.does));
    manualKeys.push_back(".TP\n.B \"" + keyNamesInWords(help.characters, roffKeyName) + "\"\n" +
                         capitalised(help.does) + ".");
    readmeRows.push_back("| " + keyNamesInWords(help.characters, markdownKeyName) + " | " +
                         std::string(help.does) + " |\n");
  }
  std::vector<std::string> pointer;
  std::vector<std::string> manualPointer;
  for (const morvane::ui::PointerHelp& help : morvane::ui::kPointerHelp) {
    pointer.push_back(html(help.what) + " " + html(help.does));
    manualPointer.push_back(".TP\n.B \"" + capitalised(help.what) + "\"\n" +
                            capitalised(help.does) + ".");
  }
  // The page's list below the picture, each key marked, and the same in the picture's label,
  // for those who hear the page.
  values.set("CONTROLS_KEYS", join(shown, " · "));
  values.set("CONTROLS_KEYS_HEARD", join(heard, "; "));
  values.set("CONTROLS_POINTER", join(pointer, "; "));
  values.set("MANUAL_KEYS", join(manualKeys, "\n"));
  values.set("MANUAL_POINTER", join(manualPointer, "\n"));
  values.set("README_KEY_ROWS", join(readmeRows, ""));
  values.set("CAPTION", morvane::ui::kCaption);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_shared_values <output.cmake>\n";
    return 2;
  }
  CMakeValues values;
  setPageValues(values);
  setControlsWords(values);
  std::ofstream output(argv[1], std::ios::binary);
  output << values.text();
  output.close();
  if (!output) {
    std::cerr << "write_shared_values: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}

// printReply where the reply goes to standard output: on Linux, and in the
// browser, whose page starts the program with no arguments and so never asks
// for one (were it to, standard output is the browser's console).
#include <cstdio>

#include "platform/native_window.h"

namespace morvane::platform {

bool printReply(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace morvane::platform

// The answer to --help and --version from a GUI program, which Windows starts
// with no standard output unless the program that starts it hands one over.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/native_window.h"
#include "platform/win32/win32_text.h"

namespace morvane::platform {
namespace {

bool writeTo(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

// Nothing when the program has no console; the C run time's streams know
// nothing of one attached after the start, so the text goes to it directly.
std::optional<bool> writeToConsole(std::string_view text) {
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  const std::wstring wide = toUtf16(text);
  DWORD written = 0;
  const bool whole =
      WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) &&
      written == wide.size();
  CloseHandle(console);
  return whole;
}

// A pipe, a file or a console handed over by the program that started this
// one. Wine hands one started with its output closed a handle that claims to
// be a file but takes nothing: a write of nothing tells them apart.
bool hasStandardOutput() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  return output != nullptr && output != INVALID_HANDLE_VALUE &&
         GetFileType(output) != FILE_TYPE_UNKNOWN && WriteFile(output, "", 0, &written, nullptr);
}

}  // namespace

bool printReply(std::string_view text) {
  if (hasStandardOutput()) {
    return writeTo(stdout, text);
  }
  // Typed in a console (cmd, PowerShell): print on that console. Its shell does
  // not wait for a GUI program, so the text may come after its next prompt.
  // Wine has already attached the program to it, which AttachConsole refuses as
  // denied.
  if (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED) {
    if (const auto written = writeToConsole(text)) {
      return *written;
    }
  }
  // Started from the desktop, with nowhere to print.
  return MessageBoxW(nullptr, toUtf16(text).c_str(), L"Morvane",
                     MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND) != 0;
}

}  // namespace morvane::platform

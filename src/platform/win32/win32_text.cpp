/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into one-line messages.
 * Both converters call the API twice, first to measure and then to fill a string of that size. The
 * failure describers get the system's wording through systemText, which returns it as UTF-8, or
 * empty when there is none.
 */
#include "platform/win32/win32_text.h"

#include <cstdio>

namespace morvane::platform {

std::wstring toUtf16(std::string_view utf8) {
  const int size = static_cast<int>(utf8.size());
  // The explicit size means no terminator is needed or counted: the two bytes of "é" give length
  // 1, and empty input gives 0 and so an empty string.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
  return text;
}

std::string toUtf8(std::wstring_view utf16) {
  const int size = static_cast<int>(utf16.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

namespace {

std::string systemText(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores its own allocation in `buffer`, hence the cast and the
  // LocalFree; on failure it stays null and the length is 0.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  // The system's texts end with a full stop and a line break; the message is one line.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) {
    text.pop_back();
  }
  return toUtf8(text);
}

}  // namespace

std::string describeFailure(std::string_view what, DWORD error) {
  const std::string text = systemText(error);
  if (!text.empty()) {
    return std::string(what) + ": " + text;
  }
  char code[32];
  std::snprintf(code, sizeof code, " (error %lu)", static_cast<unsigned long>(error));
  return std::string(what) + code;
}

std::string describeComFailure(std::string_view what, HRESULT result) {
  char code[32];
  std::snprintf(code, sizeof code, " (error 0x%08lX)", static_cast<unsigned long>(result));
  const std::string text = systemText(static_cast<DWORD>(result));
  // The code is appended even after a system text, unlike in describeFailure.
  return std::string(what) + (text.empty() ? "" : ": " + text) + code;
}

}  // namespace morvane::platform

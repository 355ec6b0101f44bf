#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The program's text is UTF-8; Windows takes and gives UTF-16.

namespace morvane::platform {

std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// "what: the system's text for `error`", for a PlatformError.
std::string describeFailure(std::string_view what, DWORD error);
// The same for a COM result, which has no system text for many codes.
std::string describeComFailure(std::string_view what, HRESULT result);

}  // namespace morvane::platform

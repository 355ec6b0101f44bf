// Posts one WM_CHAR to Morvane's picture area, as an on-screen keyboard or a
// tool would: the character never passes through the keyboard.
// Usage: post_char.exe CODE    (the character's code, e.g. 27 for Esc)
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: post_char.exe CODE\n");
    return 2;
  }
  const HWND window = FindWindowW(L"Morvane", nullptr);
  const HWND pictureArea =
      window != nullptr ? FindWindowExW(window, nullptr, L"MorvanePictureArea", nullptr) : nullptr;
  if (pictureArea == nullptr) {
    std::fprintf(stderr, "post_char: no Morvane picture area\n");
    return 1;
  }
  const auto code = static_cast<WPARAM>(std::wcstoul(argv[1], nullptr, 10));
  // A repeat count of 1 in the low word, as a key press gives.
  if (!PostMessageW(pictureArea, WM_CHAR, code, 1)) {
    std::fprintf(stderr, "post_char: PostMessage failed (%lu)\n", GetLastError());
    return 1;
  }
  return 0;
}

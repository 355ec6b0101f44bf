// Keeps a Wine prefix's desktop in use, so that Wine keeps its desktop program (explorer) running
// between the programs that come after: Wine ends it as the last program of the desktop ends,
// and starts it again for the next one, giving it only 10 s to start. A window needs the
// desktop; a hidden one takes nobody's keyboard focus.
// Usage: hold_desktop.exe    (prints "ready" once it has the desktop and runs until it is ended,
// or says what failed and ends with 1)
#include <windows.h>

#include <cstdio>

int wmain() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"HoldDesktop";
  if (RegisterClassW(&windowClass) == 0) {
    std::fprintf(stderr, "hold_desktop: RegisterClass failed (%lu)\n", GetLastError());
    return 1;
  }
  if (CreateWindowExW(0, L"HoldDesktop", L"hold_desktop", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                      nullptr, windowClass.hInstance, nullptr) == nullptr) {
    std::fprintf(stderr, "hold_desktop: CreateWindow failed (%lu)\n", GetLastError());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    DispatchMessageW(&message);
  }
  return 0;
}

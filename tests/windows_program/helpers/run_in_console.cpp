// Runs a program from a console of its own, as cmd does when one types its
// name in a console window, then prints on its own standard output what the
// console shows, one line a row, and ends with the program's exit status.
// Usage: run_in_console.exe PROGRAM [ARGUMENT...]
#include <windows.h>

#include <string>

namespace {

void report(HANDLE output, const std::wstring& line) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), text.data(), size,
                      nullptr, nullptr);
  text += '\n';
  DWORD written = 0;
  WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  // The test's pipe, kept across the change of console.
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (argc < 2) {
    report(output, L"usage: run_in_console.exe PROGRAM [ARGUMENT...]");
    return 2;
  }
  FreeConsole();
  if (!AllocConsole()) {
    report(output, L"run_in_console: no console");
    return 3;
  }
  std::wstring commandLine;
  for (int i = 1; i < argc; ++i) {
    commandLine += (i > 1 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
  }
  // Windows hands a GUI program started from a console no standard handles;
  // under Wine it would inherit the console's, so none are handed over here.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    report(output, L"run_in_console: cannot start " + std::wstring(argv[1]));
    return 3;
  }
  DWORD status = 3;
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &status)) {
    report(output, L"run_in_console: the program did not end");
  }
  const HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) {
    report(output, L"run_in_console: cannot read the console");
    return 3;
  }
  std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()), COORD{0, y},
                                &read);
    std::wstring line = row.substr(0, read);
    line.erase(line.find_last_not_of(L' ') + 1);
    report(output, line);
  }
  return static_cast<int>(status);
}

// The window on the Win32 API: a fixed-size top-level window whose client area
// holds the picture area, a child window that keeps the keyboard focus and
// takes the pointer. Frames are decoded by the Windows Imaging Component the
// first time they are shown, kept, and drawn as 24-bit DIBs.
//
// Input reaches the handlers from the event pass's own loop, never from inside
// a window procedure: a quit unwinds by exception, and no exception may cross
// the system's frames between DispatchMessage and a window procedure. What the
// procedures must act on (the close command) they record, and the loop acts on
// it once DispatchMessage has returned.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "platform/native_window.h"
#include "platform/win32/pause_timer.h"
#include "platform/win32/wic_decoder.h"
#include "platform/win32/win32_text.h"

namespace morvane::platform {
namespace {

constexpr wchar_t kMainWindowClass[] = L"Morvane";
constexpr wchar_t kPictureAreaClass[] = L"MorvanePictureArea";
// The application icon's resource number in morvane.rc.in.
constexpr WORD kIconResource = 1;
// A caption with the system menu and a minimize box; no sizing border, no maximize box.
constexpr DWORD kMainWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr int kFallbackRefreshRate = 60;
// Windows marks a window "not responding" when its thread has not looked at its
// messages for five seconds; a pause looks at least this often, however long it is.
constexpr DWORD kLongestLookAwayMs = 1000;
// What ends a pause's wait early so that it can be served: paint, sent and posted
// messages, and mouse buttons (which may be on the caption's buttons).
constexpr DWORD kPauseWakes = QS_PAINT | QS_SENDMESSAGE | QS_POSTMESSAGE | QS_MOUSEBUTTON;

struct WindowDestroyer {
  void operator()(HWND window) const { DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

void registerClass(const wchar_t* name, WNDPROC procedure, UINT style, HBRUSH background) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = style;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  windowClass.hIconSm = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw PlatformError(describeFailure("cannot register the window class", GetLastError()));
  }
}

Clock::Duration refreshInterval(HWND window) {
  MONITORINFOEXW monitor{};
  monitor.cbSize = sizeof monitor;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  int rate = kFallbackRefreshRate;
  // A frequency of 0 or 1 stands for the hardware's default.
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor) &&
      EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode) &&
      mode.dmDisplayFrequency > 1) {
    rate = static_cast<int>(mode.dmDisplayFrequency);
  }
  return Clock::Duration(std::chrono::seconds(1)) / rate;
}

template <class Self>
Self* ownerOf(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  return reinterpret_cast<Self*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

class Win32Window final : public Window {
 public:
  Win32Window(const WindowLayout& layout, const Clock& clock);

  void activate(EventHandlers& handlers) override;
  void showPicture(const EncodedPicture& picture) override;
  void processPendingEvents() override;
  void pauseUntil(Clock::TimePoint deadline) override;
  [[noreturn]] void quit() override;

 private:
  static LRESULT CALLBACK mainWindowProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) noexcept;
  static LRESULT CALLBACK pictureAreaProcedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) noexcept;

  // Sizes the main window so that its client area has the layout's size, whatever
  // the frame measures at the monitor's scale.
  void fitClientArea();
  // Draws the shown picture; there is one once showPicture has run.
  void draw(HDC context);
  void paint(HWND area);
  // Waits until `deadline`, serving paint, the window system's messages and the
  // frame's buttons meanwhile; input for the program stays queued.
  void waitServingWindowSystem(Clock::TimePoint deadline);
  void serveWindowSystem();
  void dispatch(const MSG& message);
  // Hands a message for the picture area to the handlers; false if it is none of theirs.
  bool deliverInput(const MSG& message);
  void actOnWindowProcedures();

  const Clock& clock_;
  const int clientWidth_;
  const int clientHeight_;
  WicDecoder decoder_;
  PauseTimer timer_;
  Clock::Duration refresh_{};
  Clock::TimePoint nextPresent_{};
  EventHandlers* handlers_ = nullptr;
  // Decoding takes WIC 12 to 20 ms a frame under Wine, too long to repeat at the
  // display's rate; kept decoded, the 24 frames take 57 MB.
  std::unordered_map<const EncodedPicture*, DecodedPicture> decoded_;
  const EncodedPicture* shown_ = nullptr;
  const DecodedPicture* shownPixels_ = nullptr;
  bool leftPressedInside_ = false;
  std::optional<POINT> lastPointer_;
  // Set by the main window's procedure, acted on once it has returned.
  bool closeRequested_ = false;
  HWND pictureArea_ = nullptr;  // destroyed with the main window
  // Last, so it is destroyed first, while what its procedures use still lives.
  WindowHandle mainWindow_;
};

Win32Window::Win32Window(const WindowLayout& layout, const Clock& clock)
    : clock_(clock), clientWidth_(layout.clientWidth), clientHeight_(layout.clientHeight) {
  registerClass(kMainWindowClass, mainWindowProcedure, 0,
                static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  registerClass(kPictureAreaClass, pictureAreaProcedure, CS_DBLCLKS, nullptr);

  RECT frame{0, 0, layout.clientWidth, layout.clientHeight};
  AdjustWindowRectEx(&frame, kMainWindowStyle, FALSE, 0);
  mainWindow_.reset(CreateWindowExW(0, kMainWindowClass, toUtf16(layout.caption).c_str(),
                                    kMainWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                    frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), this));
  if (!mainWindow_) {
    throw PlatformError(describeFailure("cannot create the window", GetLastError()));
  }
  pictureArea_ = CreateWindowExW(0, kPictureAreaClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0,
                                 layout.pictureAreaWidth, layout.pictureAreaHeight,
                                 mainWindow_.get(), nullptr, GetModuleHandleW(nullptr), this);
  if (pictureArea_ == nullptr) {
    throw PlatformError(describeFailure("cannot create the picture area", GetLastError()));
  }
  fitClientArea();
  refresh_ = refreshInterval(mainWindow_.get());

  ShowWindow(mainWindow_.get(), SW_SHOWDEFAULT);
  SetFocus(pictureArea_);
  UpdateWindow(mainWindow_.get());
  actOnWindowProcedures();
}

void Win32Window::activate(EventHandlers& handlers) {
  handlers_ = &handlers;
  handlers.onActivated();
}

void Win32Window::showPicture(const EncodedPicture& picture) {
  // The loop shows once a pass. Waiting here for the display's next refresh,
  // whether or not the picture changes, keeps the fastest pace at the
  // display's rate instead of letting the loop spin.
  const auto now = clock_.now();
  if (now < nextPresent_) {
    waitServingWindowSystem(nextPresent_);
  }
  nextPresent_ = std::max(now, nextPresent_) + refresh_;
  if (&picture == shown_) {
    return;
  }
  auto found = decoded_.find(&picture);
  if (found == decoded_.end()) {
    found = decoded_.emplace(&picture, decoder_.decode(picture)).first;
  }
  shownPixels_ = &found->second;
  shown_ = &picture;
  HDC context = GetDC(pictureArea_);
  if (context == nullptr) {
    throw PlatformError("cannot draw " + std::string(picture.name));
  }
  draw(context);
  ReleaseDC(pictureArea_, context);
}

void Win32Window::processPendingEvents() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // A key press turns into its characters here; they are the next messages taken.
    TranslateMessage(&message);
    if (!deliverInput(message)) {
      dispatch(message);
    }
  }
  actOnWindowProcedures();
}

void Win32Window::pauseUntil(Clock::TimePoint deadline) {
  waitServingWindowSystem(deadline);
}

void Win32Window::quit() {
  throw QuitRequested{};
}

void Win32Window::fitClientArea() {
  RECT outer;
  RECT client;
  if (IsIconic(mainWindow_.get()) || !GetWindowRect(mainWindow_.get(), &outer) ||
      !GetClientRect(mainWindow_.get(), &client) ||
      (client.right == clientWidth_ && client.bottom == clientHeight_)) {
    return;
  }
  SetWindowPos(mainWindow_.get(), nullptr, 0, 0,
               outer.right - outer.left + clientWidth_ - client.right,
               outer.bottom - outer.top + clientHeight_ - client.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::draw(HDC context) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = shownPixels_->width;
  info.bmiHeader.biHeight = -shownPixels_->height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // Natural size from the top-left corner; the area cuts off what does not fit.
  // The result is not checked: a drawing that does not reach the screen (with
  // the display in another program's hands, say) is made good by the repaint
  // that Windows asks for when the window can be seen again.
  const auto height = static_cast<UINT>(shownPixels_->height);
  SetDIBitsToDevice(context, 0, 0, static_cast<DWORD>(shownPixels_->width), height, 0, 0, 0, height,
                    shownPixels_->pixels.data(), &info, DIB_RGB_COLORS);
}

void Win32Window::paint(HWND area) {
  PAINTSTRUCT painting;
  HDC context = BeginPaint(area, &painting);
  if (context == nullptr) {
    return;
  }
  if (shownPixels_ != nullptr) {
    draw(context);
  } else {
    FillRect(context, &painting.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  EndPaint(area, &painting);
}

void Win32Window::waitServingWindowSystem(Clock::TimePoint deadline) {
  timer_.start(deadline - clock_.now());
  const HANDLE timer = timer_.handle();
  for (;;) {
    serveWindowSystem();
    // Wakes for messages that arrived since the last look only, so input left
    // in the queue does not keep the wait from sleeping.
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &timer, kLongestLookAwayMs, kPauseWakes, 0);
    if (woke == WAIT_OBJECT_0) {
      return;
    }
    if (woke == WAIT_FAILED) {
      throw PlatformError(describeFailure("cannot wait for the pause to end", GetLastError()));
    }
  }
}

void Win32Window::serveWindowSystem() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0,
                      PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE | PM_QS_POSTMESSAGE)) {
    dispatch(message);
  }
  // The caption and its buttons: on Windows the window manager's part of the
  // input runs in the program's own thread.
  while (PeekMessageW(&message, mainWindow_.get(), WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE)) {
    dispatch(message);
  }
  // A press on the picture area takes the pointer at once, not in the next event
  // pass: Windows sends each move to the window under the pointer or holding it
  // when the move is made, so moves out of the window made during the pause would
  // otherwise be lost. The press itself stays queued for the event pass.
  if (GetCapture() != pictureArea_ &&
      PeekMessageW(&message, pictureArea_, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE)) {
    SetCapture(pictureArea_);
  }
  actOnWindowProcedures();
}

void Win32Window::dispatch(const MSG& message) {
  if (message.message == WM_QUIT) {
    quit();
  }
  DispatchMessageW(&message);
  actOnWindowProcedures();
}

bool Win32Window::deliverInput(const MSG& message) {
  if (message.hwnd != pictureArea_) {
    return false;
  }
  const POINT at{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
  switch (message.message) {
    case WM_CHAR:
      handlers_->onKeyPress(static_cast<std::uint16_t>(message.wParam));
      return true;
    case WM_MOUSEMOVE:
      // Windows also reports a move when the pointer stays where it was and a
      // window appears or moves under it; only real moves are delivered.
      if (lastPointer_ && lastPointer_->x == at.x && lastPointer_->y == at.y) {
        return true;
      }
      lastPointer_ = at;
      handlers_->onPointerMove(at.x, at.y);
      return true;
    case WM_LBUTTONDOWN:
      // Held by the area until the release, so that moves outside the window
      // arrive too, negative above and left of it.
      SetCapture(pictureArea_);
      leftPressedInside_ = true;
      return true;
    case WM_LBUTTONUP: {
      const bool click = leftPressedInside_ && at.x >= 0 && at.y >= 0 && at.x < clientWidth_ &&
                         at.y < clientHeight_;
      leftPressedInside_ = false;
      ReleaseCapture();
      if (click) {
        handlers_->onClick();
      }
      return true;
    }
    case WM_LBUTTONDBLCLK:
      // Comes in place of the second press; the first press and release made a click.
      handlers_->onDoubleClick();
      return true;
    default:
      return false;
  }
}

void Win32Window::actOnWindowProcedures() {
  if (closeRequested_) {
    quit();
  }
}

LRESULT CALLBACK Win32Window::mainWindowProcedure(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) noexcept {
  auto* self = ownerOf<Win32Window>(window, message, lParam);
  if (self != nullptr) {
    switch (message) {
      case WM_SETFOCUS:
        // Whenever the window gets the focus back, the picture area takes it.
        if (self->pictureArea_ != nullptr) {
          SetFocus(self->pictureArea_);
        }
        return 0;
      case WM_CLOSE:
      case WM_DESTROY:
        // The close button, Alt+F4, the system menu; or the window is gone.
        self->closeRequested_ = true;
        return 0;
      case WM_DPICHANGED: {
        // Moved to a monitor of another scale: keep the picture's pixels one to one.
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        self->fitClientArea();
        return 0;
      }
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK Win32Window::pictureAreaProcedure(HWND window, UINT message, WPARAM wParam,
                                                   LPARAM lParam) noexcept {
  auto* self = ownerOf<Win32Window>(window, message, lParam);
  if (self != nullptr) {
    switch (message) {
      case WM_PAINT:
        self->paint(window);
        return 0;
      case WM_ERASEBKGND:
        return 1;  // painting covers the whole area
      case WM_CAPTURECHANGED:
        // Another window took the pointer mid-press: that press makes no click.
        self->leftPressedInside_ = false;
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<Window> openNativeWindow(const WindowLayout& layout, const Clock& clock) {
  return std::make_unique<Win32Window>(layout, clock);
}

void reportFailure(std::string_view message) {
  MessageBoxW(nullptr, toUtf16(message).c_str(), L"Morvane",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace morvane::platform

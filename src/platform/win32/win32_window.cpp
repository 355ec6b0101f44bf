// The window on the Win32 API: a fixed-size top-level window whose client area
// holds the picture area, a child window that keeps the keyboard focus and
// takes the pointer. The window is the logical size times the scale of the
// monitor it is on, shows the pictures decoded to fill it, and reports the
// pointer in logical pixels.
#include <windows.h>
// After windows.h, whose types they use.
#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/desktop/monitor_under_window.h"
#include "platform/desktop/paced_window.h"
#include "platform/desktop/picture_scale.h"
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
// Windows marks a window "not responding" when its thread has not looked at its
// messages for five seconds; a pause looks at least this often, however long it is.
constexpr DWORD kLongestLookAwayMs = 1000;
// Sent before WM_DPICHANGED from Windows 10 version 1703 on; not in every SDK's headers.
constexpr UINT kGetDpiScaledSize = 0x02E4;  // WM_GETDPISCALEDSIZE
// Windows counts a monitor's scale in dots per inch: 96 at scale 1.
constexpr UINT kDpiAtScaleOne = 96;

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

// No exception may leave it: user32 calls it.
BOOL CALLBACK collectMonitor(HMONITOR handle, HDC, RECT*, LPARAM list) noexcept {
  try {
    reinterpret_cast<std::vector<HMONITOR>*>(list)->push_back(handle);
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

// Every monitor, with the refresh rate of its current mode; a frequency of 0
// or 1 stands for the hardware's default, which Windows does not tell.
std::vector<Monitor> monitors() {
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&handles));
  std::vector<Monitor> found;
  for (HMONITOR handle : handles) {
    MONITORINFOEXW monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(handle, &monitor)) {
      continue;
    }
    const RECT& area = monitor.rcMonitor;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    std::optional<double> rate;
    if (EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode) &&
        mode.dmDisplayFrequency > 1) {
      rate = mode.dmDisplayFrequency;
    }
    found.push_back({{area.left, area.top, area.right - area.left, area.bottom - area.top}, rate});
  }
  return found;
}

double refreshRateOf(HWND window) {
  RECT area;
  if (!GetWindowRect(window, &area)) {
    return kFallbackRefreshRate;
  }
  const auto all = monitors();
  const Monitor* monitor =
      monitorUnder(all, {area.left, area.top, area.right - area.left, area.bottom - area.top});
  return monitor != nullptr && monitor->refreshRate ? *monitor->refreshRate : kFallbackRefreshRate;
}

// The outer size of a main window whose client area measures `clientWidth` x
// `clientHeight` at `dpi` dots per inch. Windows before 10 version 1607 cannot
// measure a frame at any scale but the system's: nothing then.
std::optional<SIZE> windowSizeAtDpi(int clientWidth, int clientHeight, UINT dpi) {
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  RECT frame{0, 0, clientWidth, clientHeight};
  if (adjust == nullptr || !adjust(&frame, kMainWindowStyle, FALSE, 0, dpi)) {
    return std::nullopt;
  }
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

PictureScale scaleAt(UINT dpi) {
  return PictureScale::nearest(static_cast<double>(dpi) / kDpiAtScaleOne);
}

// The system's scale: the one a program's windows open at before Windows 10 version 1607.
UINT systemDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) {
    return kDpiAtScaleOne;
  }
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDpiAtScaleOne;
}

// The scale of the monitor `window` is on, as Windows 10 version 1607 and later tell it;
// nothing before, where a per-monitor-aware window learns it only from WM_DPICHANGED.
std::optional<UINT> dpiForWindow(HWND window) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  static const auto dpiFor = reinterpret_cast<DpiForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  const UINT dpi = dpiFor != nullptr ? dpiFor(window) : 0;
  return dpi > 0 ? std::optional<UINT>(dpi) : std::nullopt;
}

template <class Self>
Self* ownerOf(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
  }
  return reinterpret_cast<Self*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

class Win32Window final : public PacedWindow {
 public:
  Win32Window(const WindowLayout& layout, const Clock& clock);

 private:
  // Empties the thread's message queue: the picture area's input is kept for
  // the handlers, everything else is dispatched at once.
  void takeArrivedEvents() override;
  void waitForEvents(Clock::TimePoint deadline) override;
  // UpdateWindow has painted the window before the constructor returns.
  bool firstPainted() const override { return true; }
  // A soft picture is the frame decoded at scale 1 and stretched to the window by GDI; at
  // scale 1 that is the sharp one.
  Detail present(const EncodedPicture& picture, Detail wanted) override;

  static LRESULT CALLBACK mainWindowProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) noexcept;
  static LRESULT CALLBACK pictureAreaProcedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) noexcept;

  // The main window's outer size that gives its client area the layout's size
  // at its scale with the frame it has now; nothing while it is minimized.
  std::optional<SIZE> fittedWindowSize() const;
  // Sizes the main window so that its client area has the layout's size at its
  // scale, whatever the frame measures at the monitor's.
  void fitClientArea();
  // Takes the scale of the monitor the window is on: the picture area sized and
  // the shown picture decoded for it, then the client area fitted. Called from
  // the window procedures: a failure is kept for actOnWindowProcedures.
  void followScale() noexcept;
  // `picture` decoded for the window's scale, or at scale 1 for a soft picture. Nothing is
  // shown until it is.
  const DecodedPicture& decodedAtScale(const EncodedPicture& picture, Detail detail);
  // Draws the shown picture, stretched to the window's scale if it is soft; there is one once
  // showPicture has run.
  void draw(HDC context);
  void paint(HWND area);
  // Keeps a message that is input for the handlers; false if it is none.
  bool keepInput(const MSG& message);
  void dispatch(const MSG& message);
  void actOnWindowProcedures();

  // In logical pixels, as the handlers count them; the windows' are these times scale_.
  const int clientWidth_;
  const int clientHeight_;
  const int pictureAreaWidth_;
  const int pictureAreaHeight_;
  // The scale WM_DPICHANGED last told, the system's before it: the window's own
  // where Windows cannot be asked for it (dpiForWindow).
  UINT toldDpi_ = systemDpi();
  PictureScale scale_ = PictureScale::one();
  WicDecoder decoder_;
  PauseTimer timer_;
  // Each picture decoded at scale 1 stays decoded once shown, at scale 1 or soft above it: WIC
  // takes 12 to 20 ms a frame under Wine, too long to repeat at the display's rate, and the 24
  // take 57 MB. Sharp at larger scales they would take 226 MB and more: only the sharp picture
  // shown is kept, decoded again for each picture.
  std::unordered_map<const EncodedPicture*, DecodedPicture> keptAtScaleOne_;
  DecodedPicture shownAtLargerScale_;
  const DecodedPicture* shownPixels_ = nullptr;
  // Whether shownPixels_ is the frame decoded at scale 1 shown at a larger scale.
  bool shownSoft_ = false;
  bool leftPressedInside_ = false;
  // In device pixels, as the messages give it.
  std::optional<POINT> lastPointer_;
  // Set by the window procedures, acted on once they have returned.
  bool closeRequested_ = false;
  std::exception_ptr failure_;
  // True at first: the rate is read once the window is placed and shown.
  bool monitorMayHaveChanged_ = true;
  HWND pictureArea_ = nullptr;  // destroyed with the main window
  // Last, so it is destroyed first, while what its procedures use still lives.
  WindowHandle mainWindow_;
};

Win32Window::Win32Window(const WindowLayout& layout, const Clock& clock)
    : PacedWindow(clock),
      clientWidth_(layout.clientWidth),
      clientHeight_(layout.clientHeight),
      pictureAreaWidth_(layout.pictureAreaWidth),
      pictureAreaHeight_(layout.pictureAreaHeight) {
  registerClass(kMainWindowClass, mainWindowProcedure, 0,
                static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Double-clicks are Windows' own, made as the second press is taken, by the
  // user's double-click time and area; the program counts none itself.
  registerClass(kPictureAreaClass, pictureAreaProcedure, CS_DBLCLKS, nullptr);

  // Sized for the system's scale; fitted once the monitor's is known.
  const PictureScale systemScale = scaleAt(toldDpi_);
  RECT frame{0, 0, systemScale.toDevice(clientWidth_), systemScale.toDevice(clientHeight_)};
  AdjustWindowRectEx(&frame, kMainWindowStyle, FALSE, 0);
  mainWindow_.reset(CreateWindowExW(0, kMainWindowClass, toUtf16(layout.caption).c_str(),
                                    kMainWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                    frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), this));
  if (!mainWindow_) {
    throw PlatformError(describeFailure("cannot create the window", GetLastError()));
  }
  scale_ = scaleAt(dpiForWindow(mainWindow_.get()).value_or(toldDpi_));
  pictureArea_ =
      CreateWindowExW(0, kPictureAreaClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0,
                      scale_.toDevice(pictureAreaWidth_), scale_.toDevice(pictureAreaHeight_),
                      mainWindow_.get(), nullptr, GetModuleHandleW(nullptr), this);
  if (pictureArea_ == nullptr) {
    throw PlatformError(describeFailure("cannot create the picture area", GetLastError()));
  }
  // An input method would compose the command keys: the picture area has none,
  // so keys go to the handlers as typed.
  ImmAssociateContextEx(pictureArea_, nullptr, 0);
  fitClientArea();

  // A shortcut set to "Maximized" asks for a maximized window, which would make
  // the client area the screen's size: the window opens normal, so that it can
  // be moved, and a maximized one keeps the fixed size (WM_GETMINMAXINFO).
  ShowWindow(mainWindow_.get(), SW_SHOWDEFAULT);
  if (IsZoomed(mainWindow_.get())) {
    ShowWindow(mainWindow_.get(), SW_RESTORE);
  }
  SetFocus(pictureArea_);
  UpdateWindow(mainWindow_.get());
  actOnWindowProcedures();
}

Win32Window::Detail Win32Window::present(const EncodedPicture& picture, Detail wanted) {
  const Detail shown = scale_.isOne() ? Detail::sharp : wanted;
  // The picture shown so far may be written over: a failure ends the program.
  shownPixels_ = &decodedAtScale(picture, shown);
  shownSoft_ = shown == Detail::soft;
  HDC context = GetDC(pictureArea_);
  if (context == nullptr) {
    throw PlatformError("cannot draw " + std::string(picture.name));
  }
  draw(context);
  ReleaseDC(pictureArea_, context);
  return shown;
}

std::optional<SIZE> Win32Window::fittedWindowSize() const {
  RECT outer;
  RECT client;
  if (!mainWindow_ || IsIconic(mainWindow_.get()) || !GetWindowRect(mainWindow_.get(), &outer) ||
      !GetClientRect(mainWindow_.get(), &client)) {
    return std::nullopt;
  }
  return SIZE{outer.right - outer.left + scale_.toDevice(clientWidth_) - client.right,
              outer.bottom - outer.top + scale_.toDevice(clientHeight_) - client.bottom};
}

void Win32Window::fitClientArea() {
  RECT outer;
  const auto fitted = fittedWindowSize();
  if (!fitted || !GetWindowRect(mainWindow_.get(), &outer) ||
      (outer.right - outer.left == fitted->cx && outer.bottom - outer.top == fitted->cy)) {
    return;
  }
  SetWindowPos(mainWindow_.get(), nullptr, 0, 0, fitted->cx, fitted->cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::followScale() noexcept {
  // While the main window is being made, the constructor takes the scale itself.
  if (!mainWindow_) {
    return;
  }
  const PictureScale scale = scaleAt(dpiForWindow(mainWindow_.get()).value_or(toldDpi_));
  if (scale != scale_) {
    scale_ = scale;
    SetWindowPos(pictureArea_, nullptr, 0, 0, scale_.toDevice(pictureAreaWidth_),
                 scale_.toDevice(pictureAreaHeight_), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A soft picture is the kept frame, stretched to the new scale as it is drawn.
    if (shownPicture() != nullptr && !shownSoft_) {
      try {
        shownPixels_ = &decodedAtScale(*shownPicture(), Detail::sharp);
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    InvalidateRect(pictureArea_, nullptr, FALSE);
  }
  fitClientArea();
}

const DecodedPicture& Win32Window::decodedAtScale(const EncodedPicture& picture, Detail detail) {
  // What was shown may go below; a repaint meanwhile paints black.
  shownPixels_ = nullptr;
  if (!scale_.isOne() && detail == Detail::sharp) {
    decoder_.decodeInto(picture, scale_, shownAtLargerScale_);
    return shownAtLargerScale_;
  }
  if (scale_.isOne()) {
    shownAtLargerScale_ = DecodedPicture{};
  }
  auto kept = keptAtScaleOne_.find(&picture);
  if (kept == keptAtScaleOne_.end()) {
    kept = keptAtScaleOne_.emplace(&picture, DecodedPicture{}).first;
    decoder_.decodeInto(picture, PictureScale::one(), kept->second);
  }
  return kept->second;
}

void Win32Window::draw(HDC context) {
  const DecodedPicture& shown = *shownPixels_;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = shown.width;
  info.bmiHeader.biHeight = -shown.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // From the top-left corner; the area cuts off what does not fit. The result
  // is not checked: a drawing that does not reach the screen (with the display
  // in another program's hands, say) is made good by the repaint that Windows
  // asks for when the window can be seen again.
  if (!shownSoft_) {
    // Decoded for the window's scale: at its natural size.
    const auto height = static_cast<UINT>(shown.height);
    SetDIBitsToDevice(context, 0, 0, static_cast<DWORD>(shown.width), height, 0, 0, 0, height,
                      shown.pixels.data(), &info, DIB_RGB_COLORS);
    return;
  }
  // The soft picture: the frame itself, stretched by GDI to the window's
  // scale with the nearest pixel (COLORONCOLOR), so that at scale 2 each pixel
  // of the frame is 2 x 2 on screen. It stands only through a run faster than
  // the eye takes in detail, so the cheapest stretch serves: the smoothing one
  // (HALFTONE) averages every source pixel a device pixel covers, and the
  // window system's own scaling, which X11 and Wayland use, Windows offers
  // only to windows that are not aware of the monitor's scale.
  SetStretchBltMode(context, COLORONCOLOR);
  StretchDIBits(context, 0, 0, scale_.toDevice(shown.width), scale_.toDevice(shown.height), 0, 0,
                shown.width, shown.height, shown.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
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

void Win32Window::waitForEvents(Clock::TimePoint deadline) {
  timer_.start(deadline - clock().now());
  const HANDLE timer = timer_.handle();
  // MsgWaitForMultipleObjects wakes only for the kinds of message it is told
  // of: every kind, or Alt+F4 would wait for the pause's end. The queue is empty
  // now, so any message wakes the wait: the system keys are served at once, and
  // nothing left queued makes it spin.
  const DWORD woke = MsgWaitForMultipleObjectsEx(1, &timer, kLongestLookAwayMs, QS_ALLINPUT, 0);
  if (woke == WAIT_FAILED) {
    throw PlatformError(describeFailure("cannot wait for the pause to end", GetLastError()));
  }
}

void Win32Window::takeArrivedEvents() {
  // Unfiltered: a PeekMessage filtered on a window also scans its children, and
  // a removing scan turns a second press into a double-click and forgets the
  // first click even when the range check then rejects the message. Taken as
  // for any program, a press activates the window and a second press becomes a
  // double-click; the picture area's input is kept and the rest served.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // A key press turns into its characters here; they are the next messages taken.
    TranslateMessage(&message);
    if (!keepInput(message)) {
      dispatch(message);
    }
  }
  actOnWindowProcedures();
}

bool Win32Window::keepInput(const MSG& message) {
  if (message.hwnd != pictureArea_) {
    return false;
  }
  const POINT onDevice{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
  const POINT at{scale_.toLogical(onDevice.x), scale_.toLogical(onDevice.y)};
  switch (message.message) {
    case WM_CHAR:
      keep(PendingInput::keyPress(static_cast<std::uint16_t>(message.wParam)));
      return true;
    case WM_MOUSEMOVE:
      // Windows may merge moves in its queue before they are taken; those taken
      // are all delivered, in order. It also reports a move when the pointer
      // stays where it was and a window appears or moves under it; only real
      // moves are delivered, a move of one device pixel among them.
      if (lastPointer_ && lastPointer_->x == onDevice.x && lastPointer_->y == onDevice.y) {
        return true;
      }
      lastPointer_ = onDevice;
      keep(PendingInput::pointerMove(scale_.toLogicalPosition(onDevice.x),
                                     scale_.toLogicalPosition(onDevice.y)));
      return true;
    case WM_LBUTTONDOWN:
      // Held by the area from the press to the release, so that moves outside
      // the window arrive too, negative above and left of it, however long the
      // pause. Taken only now that the press is: SetCapture on a press that is
      // still queued makes Windows skip WM_MOUSEACTIVATE and the activation
      // when the press is taken.
      SetCapture(pictureArea_);
      leftPressedInside_ = true;
      return true;
    case WM_LBUTTONDBLCLK:
      // Comes in place of the second press: the first press and release made a
      // click, and this press's own release makes none.
      SetCapture(pictureArea_);
      leftPressedInside_ = false;
      keep(PendingInput::doubleClick());
      return true;
    case WM_LBUTTONUP: {
      const bool click = leftPressedInside_ && at.x >= 0 && at.y >= 0 && at.x < clientWidth_ &&
                         at.y < clientHeight_;
      leftPressedInside_ = false;
      ReleaseCapture();
      if (click) {
        keep(PendingInput::click());
      }
      return true;
    }
    default:
      return false;
  }
}

void Win32Window::dispatch(const MSG& message) {
  if (message.message == WM_QUIT) {
    quit();
  }
  // Dragging the caption or an open system menu runs a loop of Windows' own
  // in here: the animation stands still until it ends.
  DispatchMessageW(&message);
  actOnWindowProcedures();
}

// Input reaches the handlers from the event pass's own loop, never from inside a
// window procedure: a quit unwinds by exception, and none may cross a window
// procedure (the 32-bit program unwinds with DWARF tables, which cannot pass
// user32's frames). The procedures record what must end the program, and it is
// acted on here, once DispatchMessage has returned.
void Win32Window::actOnWindowProcedures() {
  if (failure_) {
    std::rethrow_exception(std::exchange(failure_, nullptr));
  }
  if (closeRequested_) {
    quit();
  }
  // The fastest pace is the refresh rate of the monitor the window is on.
  if (monitorMayHaveChanged_) {
    monitorMayHaveChanged_ = false;
    pacer().setRefreshRate(refreshRateOf(mainWindow_.get()));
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
      case WM_SYSCOMMAND:
        // A lone Alt or F10 (SC_KEYMENU with no character) would enter the system
        // menu's loop, which stops the animation and takes the next key: it is
        // ignored. Alt+Space still opens the system menu.
        if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 0) {
          return 0;
        }
        break;
      case WM_MOVE:
      case WM_DISPLAYCHANGE:
        // Maybe onto another monitor, or a monitor's mode changed.
        self->monitorMayHaveChanged_ = true;
        return 0;
      case WM_GETMINMAXINFO:
        // Maximized, the window keeps its size.
        if (const auto fitted = self->fittedWindowSize()) {
          reinterpret_cast<MINMAXINFO*>(lParam)->ptMaxSize = POINT{fitted->cx, fitted->cy};
        }
        return 0;
      case WM_SIZE:
        // The scale may have changed while the window was minimized.
        if (wParam == SIZE_RESTORED) {
          self->followScale();
        }
        return 0;
      case kGetDpiScaledSize: {
        // Moved between monitors of different scales, Windows scales the frame
        // and the client area by the ratio unless told the size here: the one
        // that gives the client area the layout's size at the new scale's
        // nearest quarter, so that Windows moves the window once, at its right
        // size.
        const auto dpi = static_cast<UINT>(wParam);
        const PictureScale scale = scaleAt(dpi);
        const auto size = windowSizeAtDpi(scale.toDevice(self->clientWidth_),
                                          scale.toDevice(self->clientHeight_), dpi);
        if (!size) {
          break;
        }
        *reinterpret_cast<SIZE*>(lParam) = *size;
        return TRUE;
      }
      case WM_DPICHANGED: {
        // Moved to a monitor of another scale, or the monitor's scale changed:
        // the window takes the place Windows suggests, sized for the new scale
        // (WM_GETDPISCALEDSIZE), and shows the picture decoded for it.
        self->toldDpi_ = LOWORD(wParam);
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested.left, suggested.top,
                     suggested.right - suggested.left, suggested.bottom - suggested.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        self->followScale();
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

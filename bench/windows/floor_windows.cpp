// The least a Windows program can do to show a frame: decode frame 0, embedded as the program
// embeds its frames, with the Windows Imaging Component, open a window of the program's client
// size and put the picture in it with SetDIBitsToDevice. Its time to first frame is the floor the
// Windows benchmark compares the program against. Runs until its window is closed or it is killed.
#include <wincodec.h>
#include <windows.h>

#include <vector>

#include "program_window.h"

using morvane::bench::kProgramHeight;
using morvane::bench::kProgramWidth;

namespace {

constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

struct Picture {
  UINT width = 0;
  UINT height = 0;
  // Blue, green, red, top row first, rows padded to four bytes.
  std::vector<BYTE> pixels;
};

Picture picture;

// Frame 0 as 24-bit BGR, or an empty picture if any step fails.
Picture decodeFrameZero() {
  HRSRC found = FindResourceW(nullptr, L"FRAME0", MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
  if (loaded == nullptr || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    return {};
  }
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  WICPixelFormatGUID format{};
  Picture decoded;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(static_cast<BYTE*>(LockResource(loaded)),
                                             SizeofResource(nullptr, found))) &&
      SUCCEEDED(factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, &decoder)) &&
      SUCCEEDED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetPixelFormat(&format)) &&
      IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) &&
      SUCCEEDED(frame->GetSize(&decoded.width, &decoded.height))) {
    const UINT stride = (decoded.width * 3 + 3) / 4 * 4;
    decoded.pixels.resize(static_cast<size_t>(stride) * decoded.height);
    if (FAILED(frame->CopyPixels(nullptr, stride, static_cast<UINT>(decoded.pixels.size()),
                                 decoded.pixels.data()))) {
      decoded = {};
    }
  }
  for (IUnknown* object : {static_cast<IUnknown*>(frame), static_cast<IUnknown*>(decoder),
                           static_cast<IUnknown*>(stream), static_cast<IUnknown*>(factory)}) {
    if (object != nullptr) {
      object->Release();
    }
  }
  return decoded;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT painting;
      HDC context = BeginPaint(window, &painting);
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = static_cast<LONG>(picture.width);
      info.bmiHeader.biHeight = -static_cast<LONG>(picture.height);  // top row first
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 24;
      info.bmiHeader.biCompression = BI_RGB;
      SetDIBitsToDevice(context, 0, 0, picture.width, picture.height, 0, 0, 0, picture.height,
                        picture.pixels.data(), &info, DIB_RGB_COLORS);
      EndPaint(window, &painting);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  picture = decodeFrameZero();
  if (picture.pixels.empty()) {
    MessageBoxW(nullptr, L"cannot decode frame 0", L"Morvane floor", MB_ICONERROR);
    return 1;
  }
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.lpszClassName = L"MorvaneFloor";
  RegisterClassExW(&windowClass);
  RECT outer{0, 0, kProgramWidth, kProgramHeight};
  AdjustWindowRect(&outer, kStyle, FALSE);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Morvane floor", kStyle,
                                CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                                outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    return 1;
  }
  ShowWindow(window, show);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    DispatchMessageW(&message);
  }
  return 0;
}

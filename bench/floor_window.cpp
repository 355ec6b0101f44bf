// The least any program can do to show a frame: decode one JPEG with TurboJPEG, map a window of
// the program's size and put the picture in it with one XPutImage. Its time to first frame is the
// floor the benchmark compares the program against. Runs until killed.
//
// Usage: morvane_floor FRAME.jpg
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <turbojpeg.h>

#include <cstdio>
#include <vector>

#include "floor_frame_file.h"
#include "program_window.h"

using morvane::bench::kProgramHeight;
using morvane::bench::kProgramWidth;

int main(int argc, char** argv) {
  const auto jpeg = morvane::bench::floorFrameFile(argc, argv);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 1;
  }

  tjhandle decoder = tjInitDecompress();
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                      &colorspace);
  if (width < kProgramWidth || height < kProgramHeight) {
    std::fprintf(stderr, "%s: %s is smaller than the window\n", argv[0], argv[1]);
    return 1;
  }
  // BGRX is the server's own 32-bit layout at depth 24, so the decoded pixels go out unconverted.
  std::vector<char> pixels(static_cast<size_t>(width) * height * 4);
  if (tjDecompress2(decoder, jpeg.data(), jpeg.size(),
                    reinterpret_cast<unsigned char*>(pixels.data()), width, 0, height, TJPF_BGRX,
                    0) != 0) {
    std::fprintf(stderr, "%s: %s\n", argv[0], tjGetErrorStr2(decoder));
    return 1;
  }
  tjDestroy(decoder);

  const int screen = DefaultScreen(display);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kProgramWidth, kProgramHeight,
                          0, 0, BlackPixel(display, screen));
  XStoreName(display, window, "morvane floor");
  XSelectInput(display, window, ExposureMask);
  XMapWindow(display, window);

  XImage* image =
      XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0, pixels.data(),
                   static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  // Without backing store every Expose needs the picture again.
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) {
      XPutImage(display, window, DefaultGC(display, screen), image, 0, 0, 0, 0, kProgramWidth,
                kProgramHeight);
      XFlush(display);
    }
  }
}

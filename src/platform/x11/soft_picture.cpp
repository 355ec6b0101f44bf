#include "platform/x11/soft_picture.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

namespace morvane::platform::x11 {

std::unique_ptr<SoftPicture> SoftPicture::where(Display* display, PictureSize logicalArea,
                                                ::Window window, PictureScale scale) {
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  // Transforms came with RENDER 0.6, filters and the pad repeat with 0.10.
  constexpr int kFiltersMinor = 10;
  if (!XRenderQueryExtension(display, &eventBase, &errorBase) ||
      !XRenderQueryVersion(display, &major, &minor) || (major == 0 && minor < kFiltersMinor)) {
    return nullptr;
  }
  return std::make_unique<SoftPicture>(display, logicalArea, window, scale);
}

SoftPicture::SoftPicture(Display* display, PictureSize logicalArea, ::Window window,
                         PictureScale scale)
    : display_(display), logicalArea_(logicalArea) {
  const int screen = DefaultScreen(display);
  pixmap_ = XCreatePixmap(display, window, static_cast<unsigned>(logicalArea.width),
                          static_cast<unsigned>(logicalArea.height),
                          static_cast<unsigned>(DefaultDepth(display, screen)));
  XRenderPictFormat* format = XRenderFindVisualFormat(display, DefaultVisual(display, screen));
  // The last rows and columns are scaled from themselves, not from the black beyond them.
  XRenderPictureAttributes attributes{};
  attributes.repeat = RepeatPad;
  source_ = XRenderCreatePicture(display, pixmap_, format, CPRepeat, &attributes);
  destination_ = XRenderCreatePicture(display, window, format, 0, nullptr);
  // A window pixel at (x, y) shows the frame at (x, y) / scale.
  const double toFrame = static_cast<double>(PictureScale::one().quarters()) / scale.quarters();
  XTransform transform{};
  transform.matrix[0][0] = XDoubleToFixed(toFrame);
  transform.matrix[1][1] = XDoubleToFixed(toFrame);
  transform.matrix[2][2] = XDoubleToFixed(1);
  XRenderSetPictureTransform(display, source_, &transform);
  // Each frame pixel as a block of device pixels, as a screen at scale 1 shows it: the server
  // scales so at about twice the cost of its plain copy of the window's pixels, and bilinearly
  // at four times, more than decoding the double-size frame saves.
  char nearest[] = FilterNearest;
  XRenderSetPictureFilter(display, source_, nearest, nullptr, 0);
}

SoftPicture::~SoftPicture() {
  if (destination_ != 0) {
    XRenderFreePicture(display_, destination_);
  }
  XRenderFreePicture(display_, source_);
  XFreePixmap(display_, pixmap_);
}

void SoftPicture::takeFrom(PictureImage& image, GC gc) {
  image.putInto(gc, pixmap_, logicalArea_);
}

void SoftPicture::put(int x, int y, int width, int height) {
  XRenderComposite(display_, PictOpSrc, source_, None, destination_, x, y, 0, 0, x, y,
                   static_cast<unsigned>(width), static_cast<unsigned>(height));
}

}  // namespace morvane::platform::x11

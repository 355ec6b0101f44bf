#pragma once

#include <memory>

#include "platform/desktop/picture_scale.h"
#include "platform/x11/picture_image.h"

struct _XDisplay;
struct _XGC;

namespace morvane::platform::x11 {

// The frame itself shown scaled up to the window by the server (RENDER), for a picture that
// does not stay: the program decodes and puts a quarter of the pixels of the double-size frame
// at scale 2, and the server scales them as it copies them into the window. The core protocol
// scales nothing: without RENDER there is no soft picture. The frame is decoded into the top-left
// part of the sharp pictures' image, which holds no sharp picture while a soft one is shown, so
// it takes no memory of the program's own.
class SoftPicture {
 public:
  // Null where the server offers no RENDER, or one older than its filters.
  static std::unique_ptr<SoftPicture> where(_XDisplay* display, PictureSize logicalArea,
                                            unsigned long window, PictureScale scale);
  SoftPicture(_XDisplay* display, PictureSize logicalArea, unsigned long window,
              PictureScale scale);
  ~SoftPicture();
  SoftPicture(const SoftPicture&) = delete;
  SoftPicture& operator=(const SoftPicture&) = delete;

  // Makes the frame decoded into the top-left of `image` the picture that put() shows.
  void takeFrom(PictureImage& image, _XGC* gc);
  // Shows the part of the window at (x, y, width, height), scaled from the frame.
  void put(int x, int y, int width, int height);
  // The window is destroyed: the server has freed what drew into it with it.
  void forgetWindow() { destination_ = 0; }

 private:
  _XDisplay* display_;
  PictureSize logicalArea_;
  // The frame as the server holds it, the picture area's logical size.
  unsigned long pixmap_ = 0;
  unsigned long source_ = 0;
  unsigned long destination_ = 0;
};

}  // namespace morvane::platform::x11

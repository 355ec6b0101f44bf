#pragma once

#include <memory>

#include "platform/x11/jpeg_decoder.h"

struct _XDisplay;
struct _XImage;
struct _XGC;

namespace morvane::platform::x11 {

// The picture the window shows, held in the form the server takes: in memory
// shared with the server when it runs on this machine and offers MIT-SHM, so
// a put copies nothing through the connection; in the program's memory
// otherwise. Repainting an exposed part puts that part again.
class PictureImage {
 public:
  PictureImage(_XDisplay* display, bool shareMemory, PictureSize size);
  ~PictureImage();
  PictureImage(const PictureImage&) = delete;
  PictureImage& operator=(const PictureImage&) = delete;

  PictureSize size() const { return size_; }
  bool sharesMemory() const { return shared_ != nullptr; }

  // Somewhere to decode the next picture into. With shared memory this waits
  // until the server has finished reading the previous one.
  PixelBuffer pixelsToWrite();

  // Puts the part of the picture at (x, y, width, height) at the same place in `drawable`.
  void put(unsigned long drawable, _XGC* gc, int x, int y, int width, int height);

 private:
  struct SharedSegment;

  _XDisplay* display_;
  PictureSize size_;
  PixelOrder order_;
  _XImage* image_ = nullptr;
  std::unique_ptr<SharedSegment> shared_;
  bool putInFlight_ = false;
};

}  // namespace morvane::platform::x11

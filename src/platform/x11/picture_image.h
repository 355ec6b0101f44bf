#pragma once

#include <memory>

#include "platform/desktop/jpeg_decoder.h"

struct _XDisplay;
struct _XImage;
struct _XGC;

namespace morvane::platform::x11 {

// The picture the window shows, held in the form the server takes: in memory
// shared with the server when it runs on this machine and offers MIT-SHM, so
// a put copies nothing through the connection and is whole at once. Without
// it the picture goes through the connection in several requests, so it is
// first put into a pixmap of the window's size on the server and reaches the
// window in one copy: the window never shows part of one picture over the
// rest of the last. Repainting an exposed part puts, or copies, that part
// again.
class PictureImage {
 public:
  // `window` and its size: where the pictures are shown.
  PictureImage(_XDisplay* display, bool shareMemory, PictureSize size, unsigned long window,
               PictureSize windowSize);
  ~PictureImage();
  PictureImage(const PictureImage&) = delete;
  PictureImage& operator=(const PictureImage&) = delete;

  PictureSize size() const { return size_; }
  bool sharesMemory() const { return shared_ != nullptr; }

  // Somewhere to decode the next picture into: the whole, or its top-left
  // part of `part`'s size. With shared memory this waits until the server has
  // finished reading the previous one.
  PixelBuffer pixelsToWrite();
  PixelBuffer pixelsToWrite(PictureSize part);
  // Makes what was written there the picture that put() shows.
  void takeWritten(_XGC* gc);
  // Puts the top-left `part` of what was written into `drawable`, at its top-left corner.
  void putInto(_XGC* gc, unsigned long drawable, PictureSize part);

  // Puts the part of the picture at (x, y, width, height) at the same place in the window.
  void put(_XGC* gc, int x, int y, int width, int height);

 private:
  struct SharedSegment;

  _XDisplay* display_;
  PictureSize size_;
  PixelOrder order_;
  unsigned long window_;
  PictureSize windowSize_;
  _XImage* image_ = nullptr;
  std::unique_ptr<SharedSegment> shared_;
  // Without shared memory: the picture as the server holds it, the window's size.
  unsigned long staged_ = 0;
  bool putInFlight_ = false;
};

}  // namespace morvane::platform::x11

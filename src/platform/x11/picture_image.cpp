/*
 * Holds one decoded picture in an XImage and sends it to the X server along one of two paths,
 * chosen once in the constructor. With a shared segment the server reads the image itself;
 * otherwise a put copies from a pixmap on the server. Callers write through pixelsToWrite, call
 * takeWritten, then put as often as parts need painting; putInto needs no takeWritten, as it sends
 * straight from the image.
 */
#include "platform/x11/picture_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>

#include "platform/window.h"
#include "platform/x11/display_connection.h"
#include "platform/x11/visual_pixel_order.h"

namespace morvane::platform::x11 {
namespace {

PixelOrder pixelOrderOfScreen(Display* display) {
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  const int depth = DefaultDepth(display, DefaultScreen(display));
  int bitsPerPixel = 0;
  int formats = 0;
  XPixmapFormatValues* list = XListPixmapFormats(display, &formats);
  // The depth counts only the colour bits; the storage of a pixel comes from the format listed for
  // that depth, so depth 24 may well take 32 bits a pixel.
  for (int i = 0; i < formats; ++i) {
    if (list[i].depth == depth) {
      bitsPerPixel = list[i].bits_per_pixel;
    }
  }
  XFree(list);
  const auto order = pixelOrderOf({visual->red_mask, visual->green_mask, visual->blue_mask,
                                   bitsPerPixel, ImageByteOrder(display) == MSBFirst});
  // Only in a TrueColor visual do the masks give the colour directly; a DirectColor one has masks
  // too, but sends each channel through a colormap.
  if (visual->c_class != TrueColor || !order) {
    throw PlatformError("the display shows no 24-bit true colour, which the pictures need");
  }
  return *order;
}

}  // namespace

// The image made by XShmCreateImage keeps a pointer to this info, so it lives on the heap: moving
// the unique_ptr into shared_ leaves its address unchanged.
struct PictureImage::SharedSegment {
  XShmSegmentInfo info{};
};

// Finding the pixel order in the initializer list makes an unsuitable screen throw before there is
// anything to release. Each step of the shared path that fails falls through to the ordinary image
// below.
PictureImage::PictureImage(Display* display, bool shareMemory, PictureSize size, ::Window window,
                           PictureSize windowSize)
    : display_(display),
      size_(size),
      order_(pixelOrderOfScreen(display)),
      window_(window),
      windowSize_(windowSize) {
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const auto depth = static_cast<unsigned>(DefaultDepth(display, screen));
  const auto width = static_cast<unsigned>(size.width);
  const auto height = static_cast<unsigned>(size.height);

  if (shareMemory) {
    auto segment = std::make_unique<SharedSegment>();
    XImage* image =
        XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segment->info, width, height);
    if (image != nullptr) {
      const auto bytes = static_cast<std::size_t>(image->bytes_per_line) * height;
      segment->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
      if (segment->info.shmid >= 0) {
        segment->info.shmaddr = image->data =
            static_cast<char*>(shmat(segment->info.shmid, nullptr, 0));
        segment->info.readOnly = True;
        bool attached = false;
        // shmat reports failure as -1, not as null.
        if (segment->info.shmaddr != reinterpret_cast<char*>(-1)) {
          // The server's answer is awaited here, so it has already attached, or refused, when the
          // segment is marked for removal below.
          attached = !refusesAny(display, [&] { XShmAttach(display, &segment->info); });
        }
        // Marked for removal at once, so the segment goes with the last of
        // the two processes even if either dies.
        shmctl(segment->info.shmid, IPC_RMID, nullptr);
        if (attached) {
          image_ = image;
          shared_ = std::move(segment);
          return;
        }
        if (segment->info.shmaddr != reinterpret_cast<char*>(-1)) {
          shmdt(segment->info.shmaddr);
        }
      }
      // This address came from shmat and not from malloc, so the image must not keep it when
      // destroyed.
      image->data = nullptr;
      XDestroyImage(image);
    }
  }

  image_ = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, width, height, 32, 0);
  if (image_ == nullptr) {
    throw PlatformError("cannot make an image for the pictures");
  }
  // From malloc, because XDestroyImage releases the pixels with free.
  image_->data =
      static_cast<char*>(std::malloc(static_cast<std::size_t>(image_->bytes_per_line) * height));
  if (image_->data == nullptr) {
    // A constructor that throws gets no destructor call, so the image is released by hand.
    XDestroyImage(image_);
    throw PlatformError("no memory for the pictures");
  }
  // Without MIT-SHM Xlib splits a picture this large into several PutImage
  // requests, and the screen may show the window between them: the picture
  // goes into this pixmap first and reaches the window in one CopyArea, and
  // exposed parts are copied from here.
  staged_ = XCreatePixmap(display, window, static_cast<unsigned>(windowSize.width),
                          static_cast<unsigned>(windowSize.height), depth);
}

PictureImage::~PictureImage() {
  if (staged_ != None) {
    XFreePixmap(display_, staged_);
  }
  if (shared_) {
    XShmDetach(display_, &shared_->info);
    // The round trip has the server let go of the segment before the program unmaps it.
    XSync(display_, False);
    shmdt(shared_->info.shmaddr);
    image_->data = nullptr;
  }
  XDestroyImage(image_);  // frees the program's own pixel memory
}

PixelBuffer PictureImage::pixelsToWrite() {
  // The server may still be reading the shared image after XShmPutImage
  // returns: the next picture is decoded into it only after a round trip.
  if (putInFlight_) {
    XSync(display_, False);
    putInFlight_ = false;
  }
  return {reinterpret_cast<unsigned char*>(image_->data), size_, image_->bytes_per_line, order_};
}

PixelBuffer PictureImage::pixelsToWrite(PictureSize part) {
  // Only the size shrinks; the row stride stays that of the whole image. With rows of 3200 bytes,
  // a 400-pixel part still starts each row 3200 bytes after the last.
  PixelBuffer pixels = pixelsToWrite();
  pixels.size = {std::min(part.width, size_.width), std::min(part.height, size_.height)};
  return pixels;
}

void PictureImage::putInto(GC gc, ::Window drawable, PictureSize part) {
  const auto w = static_cast<unsigned>(std::min(part.width, size_.width));
  const auto h = static_cast<unsigned>(std::min(part.height, size_.height));
  if (shared_) {
    XShmPutImage(display_, drawable, gc, image_, 0, 0, 0, 0, w, h, False);
    // The False above asks for no completion event, so this flag is what tells pixelsToWrite to
    // wait.
    putInFlight_ = true;
  } else {
    XPutImage(display_, drawable, gc, image_, 0, 0, 0, 0, w, h);
  }
}

// With shared memory there is nothing to do, since put reads the image directly.
void PictureImage::takeWritten(GC gc) {
  if (staged_ != None) {
    XPutImage(display_, staged_, gc, image_, 0, 0, 0, 0,
              static_cast<unsigned>(std::min(size_.width, windowSize_.width)),
              static_cast<unsigned>(std::min(size_.height, windowSize_.height)));
  }
}

void PictureImage::put(GC gc, int x, int y, int width, int height) {
  // What lies beyond the picture stays as it is.
  x = std::clamp(x, 0, size_.width);
  y = std::clamp(y, 0, size_.height);
  // For an 800x600 picture, a 200x200 part at (700, 500) becomes 100x100; one starting at x = 900
  // is clamped to 800, has no width left and sends nothing.
  const auto w = static_cast<unsigned>(std::min(width, size_.width - x));
  const auto h = static_cast<unsigned>(std::min(height, size_.height - y));
  if (w == 0 || h == 0) {
    return;
  }
  if (shared_) {
    XShmPutImage(display_, window_, gc, image_, x, y, x, y, w, h, False);
    putInFlight_ = true;
  } else {
    XCopyArea(display_, staged_, window_, gc, x, y, w, h, x, y);
  }
}

}  // namespace morvane::platform::x11

// The window's icon as task bars and window switchers read it: _NET_WM_ICON
// holds the project's icon at 16, 32, 48 and 64 pixels, each pixel as the PNG
// file gives it.
#include <gtest/gtest.h>
#include <png.h>

// Xlib after GoogleTest: its macros clash with GoogleTest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "viewer.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

struct Icon {
  unsigned long width = 0;
  unsigned long height = 0;
  std::vector<unsigned long> argb;  // one pixel a value, alpha in the top byte
};

Icon readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<unsigned char> rgba;
  if (png_image_begin_read_from_file(&image, path.c_str())) {
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
  }
  if (image.warning_or_error & PNG_IMAGE_ERROR) {
    throw std::runtime_error(path + ": " + image.message);
  }
  Icon icon{image.width, image.height, {}};
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    icon.argb.push_back(static_cast<unsigned long>(rgba[i + 3]) << 24 |
                        static_cast<unsigned long>(rgba[i]) << 16 |
                        static_cast<unsigned long>(rgba[i + 1]) << 8 | rgba[i + 2]);
  }
  return icon;
}

// The icons the property holds, by width; fails the test if it is malformed.
std::map<unsigned long, Icon> iconsOf(const std::vector<unsigned long>& property) {
  std::map<unsigned long, Icon> icons;
  std::size_t at = 0;
  while (at < property.size()) {
    if (property.size() - at < 2) {
      ADD_FAILURE() << "a width without a height at value " << at;
      break;
    }
    Icon icon{property[at], property[at + 1], {}};
    const std::size_t pixels = icon.width * icon.height;
    at += 2;
    if (property.size() - at < pixels) {
      ADD_FAILURE() << icon.width << "x" << icon.height << " icon cut short";
      break;
    }
    icon.argb.assign(property.begin() + static_cast<std::ptrdiff_t>(at),
                     property.begin() + static_cast<std::ptrdiff_t>(at + pixels));
    at += pixels;
    EXPECT_FALSE(icons.contains(icon.width)) << "two icons " << icon.width << " wide";
    icons[icon.width] = std::move(icon);
  }
  return icons;
}

// The property's values, once it is set: a window manager may read it at any time after the
// window is mapped.
std::vector<unsigned long> netWmIcon(Display* x, Window window) {
  const Atom atom = XInternAtom(x, "_NET_WM_ICON", False);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, atom, 0, 1L << 20, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        type != None) {
      EXPECT_EQ(type, XA_CARDINAL);
      EXPECT_EQ(format, 32);
      EXPECT_EQ(after, 0u) << "more than was read";
      // Xlib hands 32-bit values over as longs, sign-extended.
      const auto* values = reinterpret_cast<const long*>(data);
      std::vector<unsigned long> property;
      for (unsigned long i = 0; format == 32 && i < count; ++i) {
        property.push_back(static_cast<unsigned long>(values[i]) & 0xFFFF'FFFFUL);
      }
      XFree(data);
      return property;
    }
    std::this_thread::sleep_for(20ms);
  }
  ADD_FAILURE() << "no _NET_WM_ICON within 10 s";
  return {};
}

TEST(WindowIcon, HoldsTheIconAtEachTaskBarSizePixelForPixel) {
  Viewer viewer;
  const auto icons = iconsOf(netWmIcon(viewer.display().native(), viewer.window()));
  std::vector<unsigned long> widths;
  for (const auto& [width, icon] : icons) {
    widths.push_back(width);
  }
  EXPECT_EQ(widths, (std::vector<unsigned long>{16, 32, 48, 64}));

  for (const auto& [width, icon] : icons) {
    SCOPED_TRACE("icon " + std::to_string(width) + " wide");
    const Icon file = readPng(MORVANE_ICONS_DIR "/morvane-" + std::to_string(width) + ".png");
    ASSERT_EQ(icon.height, file.height);
    ASSERT_EQ(icon.argb.size(), file.argb.size());
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = icon.argb.size(); i-- > 0;) {
      if (icon.argb[i] != file.argb[i]) {
        ++differing;
        first = i;
      }
    }
    EXPECT_EQ(differing, 0u) << "first at pixel " << first << ": " << std::hex << icon.argb[first]
                             << " where the file has " << file.argb[first];
  }
}

}  // namespace
}  // namespace morvane::testing

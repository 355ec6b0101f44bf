// Build tool: writes the C++ source of windowIcon() (window_icon.h) from the
// icon's PNG files, so that the program carries its icon already in the form
// the window's property takes and links no PNG decoder.
// Usage: embed_window_icon OUTPUT.cpp ICON.png...
#include <png.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Icon {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<unsigned char> argb;  // four bytes a pixel: alpha, red, green, blue
};

Icon readIcon(const char* path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    throw std::runtime_error(std::string(path) + ": " + image.message);
  }
  // Eight bits a channel, sRGB, alpha not premultiplied: what the property holds.
  image.format = PNG_FORMAT_ARGB;
  Icon icon{image.width, image.height, std::vector<unsigned char>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, icon.argb.data(), 0, nullptr)) {
    throw std::runtime_error(std::string(path) + ": " + image.message);
  }
  return icon;
}

void write(const std::vector<Icon>& icons, const char* path) {
  std::ofstream out(path, std::ios::trunc);
  out << "// Made by embed_window_icon from the icon's PNG files; do not edit.\n"
         "#include \"platform/x11/window_icon.h\"\n\n"
         "namespace morvane::platform::x11 {\n"
         "namespace {\n\n"
         "const unsigned long kIcon[] = {\n";
  char value[16];
  for (const Icon& icon : icons) {
    out << "    " << icon.width << ", " << icon.height << ",\n";
    for (std::size_t i = 0; i < icon.argb.size(); i += 4) {
      const unsigned long pixel = static_cast<unsigned long>(icon.argb[i]) << 24 |
                                  static_cast<unsigned long>(icon.argb[i + 1]) << 16 |
                                  static_cast<unsigned long>(icon.argb[i + 2]) << 8 |
                                  icon.argb[i + 3];
      std::snprintf(value, sizeof value, "0x%08lx,", pixel);
      out << (i % 32 == 0 ? "    " : " ") << value << (i % 32 == 28 ? "\n" : "");
    }
    out << "\n";
  }
  out << "};\n\n"
         "}  // namespace\n\n"
         "std::span<const unsigned long> windowIcon() {\n"
         "  return kIcon;\n"
         "}\n\n"
         "}  // namespace morvane::platform::x11\n";
  out.close();
  if (!out) {
    throw std::runtime_error(std::string("cannot write ") + path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp ICON.png...\n", argv[0]);
    return 2;
  }
  try {
    std::vector<Icon> icons;
    for (int i = 2; i < argc; ++i) {
      icons.push_back(readIcon(argv[i]));
    }
    write(icons, argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "embed_window_icon: %s\n", error.what());
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}

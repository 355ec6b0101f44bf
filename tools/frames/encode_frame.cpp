// Encodes one rendered frame (binary PPM, as POV-Ray writes with +FP) as the JPEG the viewer
// embeds: baseline, JFIF 1.01 at 96 dpi, 4:2:0, at the best quality whose file size lands in
// the frame budget. Given the same frame rendered at twice the size, encodes that too, for
// screens of twice the density: at 192 dpi and at the quality the frame itself got, so that
// both pictures of a pose lose the same detail. Prints the quality it chose.
// Usage: encode_frame FRAME.ppm FRAME.jpg [FRAME-2x.ppm FRAME-2x.jpg]

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
// clang-format on
#include <jpeglib.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Every frame must weigh this much, inclusive, so the embedded set keeps a fixed footprint.
constexpr std::size_t kMinFrameBytes = 34'255;
constexpr std::size_t kMaxFrameBytes = 36'240;
// The density the frame is made for, and the double-size frame's.
constexpr UINT16 kFrameDotsPerInch = 96;
constexpr UINT16 kDoubleFrameDotsPerInch = 2 * kFrameDotsPerInch;

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // rows top to bottom, 3 bytes per pixel
};

// Quantisation tables of ITU-T T.81 Annex K, the ones libjpeg scales for its quality setting,
// in natural (row-major) order.
constexpr std::array<unsigned int, DCTSIZE2> kLuminanceTable = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<unsigned int, DCTSIZE2> kChrominanceTable = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Table scale in hundredths of a percent. libjpeg's integer qualities are the multiples of 100
// (quality 90 is 2000); the values between them give the finer steps the budget can need.
using TableScale = long;

TableScale ScaleOfQuality(int quality) {
  return 100L * (quality < 50 ? 5000L / quality : 200L - 2L * quality);
}

double QualityOfScale(TableScale scale) {
  return scale <= 10'000 ? 100.0 - static_cast<double>(scale) / 200.0
                         : 500'000.0 / static_cast<double>(scale);
}

std::array<unsigned int, DCTSIZE2> ScaledTable(const std::array<unsigned int, DCTSIZE2>& table,
                                               TableScale scale) {
  std::array<unsigned int, DCTSIZE2> scaled{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Same rounding and baseline clamp as libjpeg's jpeg_add_quant_table.
    const long value = (static_cast<long>(table[i]) * scale + 5'000L) / 10'000L;
    scaled[i] = static_cast<unsigned int>(value < 1 ? 1 : (value > 255 ? 255 : value));
  }
  return scaled;
}

bool SkipSpaceAndComments(std::istream& in) {
  while (true) {
    const int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      in.get();
    } else {
      return in.good();
    }
  }
}

std::optional<RgbImage> ReadPpm(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  int max_value = 0;
  RgbImage image;
  if (magic != "P6" || !SkipSpaceAndComments(in) || !(in >> image.width) ||
      !SkipSpaceAndComments(in) || !(in >> image.height) || !SkipSpaceAndComments(in) ||
      !(in >> max_value) || max_value != 255 || image.width <= 0 || image.height <= 0) {
    return std::nullopt;
  }
  in.get();  // the single whitespace byte that ends the header
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.pixels.data()),
          static_cast<std::streamsize>(image.pixels.size()));
  if (!in) {
    return std::nullopt;
  }
  return image;
}

std::vector<unsigned char> Encode(const RgbImage& image, TableScale scale, UINT16 dotsPerInch) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error_manager{};
  cinfo.err = jpeg_std_error(&error_manager);  // a failed encode ends the tool with a message
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long buffer_size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &buffer_size);

  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);

  cinfo.write_JFIF_header = TRUE;
  cinfo.JFIF_major_version = 1;
  cinfo.JFIF_minor_version = 1;
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = dotsPerInch;
  cinfo.Y_density = dotsPerInch;
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = 2;
  for (int chroma = 1; chroma < 3; ++chroma) {
    cinfo.comp_info[chroma].h_samp_factor = 1;
    cinfo.comp_info[chroma].v_samp_factor = 1;
  }
  // The exact integer DCT gives the same bytes on every machine; optimised Huffman tables stay
  // baseline and buy quality within the fixed budget.
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.optimize_coding = TRUE;
  const auto luminance = ScaledTable(kLuminanceTable, scale);
  const auto chrominance = ScaledTable(kChrominanceTable, scale);
  jpeg_add_quant_table(&cinfo, 0, luminance.data(), 100, TRUE);
  jpeg_add_quant_table(&cinfo, 1, chrominance.data(), 100, TRUE);

  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg takes non-const rows but only reads them.
    JSAMPROW row = const_cast<unsigned char*>(image.pixels.data()) + cinfo.next_scanline * stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);

  std::vector<unsigned char> jpeg(buffer, buffer + buffer_size);
  std::free(buffer);
  return jpeg;
}

bool FitsBudget(std::size_t size) {
  return size >= kMinFrameBytes && size <= kMaxFrameBytes;
}

struct FittedJpeg {
  TableScale scale = 0;
  std::vector<unsigned char> bytes;
};

// The finest table scale whose file still fits under the budget's ceiling; nullopt when that
// file falls short of the budget's floor. Integer qualities first, from the top; when the step
// from one to the next jumps over the whole budget, bisect the scales between them.
std::optional<FittedJpeg> FitToBudget(const RgbImage& image) {
  TableScale too_fine = -1;
  for (int quality = 100; quality >= 1; --quality) {
    const TableScale scale = ScaleOfQuality(quality);
    auto jpeg = Encode(image, scale, kFrameDotsPerInch);
    if (jpeg.size() > kMaxFrameBytes) {
      too_fine = scale;
      continue;
    }
    FittedJpeg fitted{scale, std::move(jpeg)};
    // File size shrinks as the scale grows: narrow (too_fine, fitted.scale] to its first fit.
    while (!FitsBudget(fitted.bytes.size()) && too_fine >= 0 && fitted.scale - too_fine > 1) {
      const TableScale middle = too_fine + (fitted.scale - too_fine) / 2;
      auto candidate = Encode(image, middle, kFrameDotsPerInch);
      if (candidate.size() > kMaxFrameBytes) {
        too_fine = middle;
      } else {
        fitted = {middle, std::move(candidate)};
      }
    }
    if (!FitsBudget(fitted.bytes.size())) {
      return std::nullopt;
    }
    return fitted;
  }
  return std::nullopt;
}

bool WriteFile(const char* path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "encode_frame: cannot write %s\n", path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: encode_frame FRAME.ppm FRAME.jpg [FRAME-2x.ppm FRAME-2x.jpg]\n");
    return 2;
  }
  const auto image = ReadPpm(argv[1]);
  if (!image) {
    std::fprintf(stderr, "encode_frame: %s is not an 8-bit binary PPM\n", argv[1]);
    return 1;
  }
  std::optional<RgbImage> doubleImage;
  if (argc == 5) {
    doubleImage = ReadPpm(argv[3]);
    if (!doubleImage || doubleImage->width != 2 * image->width ||
        doubleImage->height != 2 * image->height) {
      std::fprintf(stderr, "encode_frame: %s is not an 8-bit binary PPM of %d x %d\n", argv[3],
                   2 * image->width, 2 * image->height);
      return 1;
    }
  }
  const auto fitted = FitToBudget(*image);
  if (!fitted) {
    std::fprintf(stderr,
                 "encode_frame: no quality puts %s within %zu..%zu bytes; change the scene so it "
                 "compresses into that budget\n",
                 argv[1], kMinFrameBytes, kMaxFrameBytes);
    return 1;
  }
  if (!WriteFile(argv[2], fitted->bytes)) {
    return 1;
  }
  std::printf("%s: quality %.2f, %zu bytes\n", argv[2], QualityOfScale(fitted->scale),
              fitted->bytes.size());
  if (doubleImage) {
    const auto doubleJpeg = Encode(*doubleImage, fitted->scale, kDoubleFrameDotsPerInch);
    if (!WriteFile(argv[4], doubleJpeg)) {
      return 1;
    }
    std::printf("%s: %zu bytes\n", argv[4], doubleJpeg.size());
  }
  return 0;
}

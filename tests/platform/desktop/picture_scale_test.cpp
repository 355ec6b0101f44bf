/*
 * Checks the arithmetic between a display's scale and the pictures and places on it. A display
 * scale is first brought to a whole number of quarters, and the other conversions work from that
 * PictureScale: lengths to device pixels, pointer places back to logical ones, and the choice of
 * JPEG with the eighths to decode it at. Tables of values cover the roundings, the limits and
 * places outside the window.
 */
#include "platform/desktop/picture_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morvane::platform {
namespace {

TEST(PictureScale, TakesTheNearestQuarterFromOneToFour) {
  // Four times the scale, rounded and kept within 4 to 16: 1.1 gives 4.4 and so 4, 1.2 gives 4.8
  // and so 5, and 6.0 gives 24, held at 16. Zero, negative scales and NaN fall back to 4, the
  // picture's own size.
  const struct {
    double displayScale;
    int quarters;
  } cases[] = {
      {1.0, 4},       {1.1, 4},  {1.2, 5},  {1.25, 5},
      {4.0 / 3.0, 5}, {1.5, 6},  {1.75, 7}, {2.0, 8},
      {2.4, 10},      {3.0, 12}, {4.0, 16}, {6.0, 16},  // no decoder scales beyond
      {0.75, 4},      {0.0, 4},  {-2.0, 4}, {std::numeric_limits<double>::quiet_NaN(), 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureScale::nearest(c.displayScale).quarters(), c.quarters) << c.displayScale;
  }
}

TEST(PictureScale, MapsLogicalPixelsToDevicePixelsAndBack) {
  const struct {
    double displayScale;
    int logical;
    int device;
  } cases[] = {
      {1.0, 1018, 1018}, {2.0, 1018, 2036},  {2.0, 736, 1472},
      {1.5, 1018, 1527}, {1.25, 1018, 1273},  // 1272.5, rounded
      {1.25, 736, 920},
  };
  for (const auto& c : cases) {
    const PictureScale scale = PictureScale::nearest(c.displayScale);
    EXPECT_EQ(scale.toDevice(c.logical), c.device) << c.displayScale << " " << c.logical;
  }
  // Every device pixel lies in the logical pixel that covers it, outside the window too.
  const struct {
    double displayScale;
    int device;
    int logical;
  } points[] = {
      {1.0, 1017, 1017}, {2.0, 0, 0},       {2.0, 1, 0},   {2.0, 2035, 1017},
      {2.0, 2036, 1018}, {2.0, -1, -1},     {2.0, -2, -1}, {2.0, -3, -2},
      {1.5, 1526, 1017}, {1.5, 1527, 1018}, {1.25, 4, 3},  {1.25, 5, 4},
  };
  // Rounds down, not towards zero: at 2.0, device pixel -1 is at -0.5 and belongs to logical pixel
  // -1. Cut to 0, a place just outside the window would count as inside.
  for (const auto& p : points) {
    EXPECT_EQ(PictureScale::nearest(p.displayScale).toLogical(p.device), p.logical)
        << p.displayScale << " " << p.device;
  }
  // A pointer's place keeps its fraction, so that each device pixel is a place of its own.
  const struct {
    double displayScale;
    int device;
    float logical;
  } places[] = {
      {1.0, 1017, 1017.0f}, {2.0, 0, 0.0f}, {2.0, 1, 0.5f},  {2.0, 2035, 1017.5f},
      {2.0, -1, -0.5f},     {1.5, 3, 2.0f}, {1.25, 5, 4.0f}, {1.25, 1, 0.8f},
  };
  for (const auto& p : places) {
    EXPECT_FLOAT_EQ(PictureScale::nearest(p.displayScale).toLogicalPosition(p.device), p.logical)
        << p.displayScale << " " << p.device;
  }
}

TEST(PictureScale, DecodesTheDoubleSizePictureAboveOneAndThePictureItselfAtOne) {
  // Never decoded: the two arrays only have different addresses, by which the test tells the
  // chosen JPEG.
  const unsigned char single[] = {1};
  const unsigned char doubleSize[] = {2};
  const EncodedPicture both{"frame00", single, doubleSize};
  // A quarter of the scale is an eighth of the double-size picture, so 1.25 is 5 quarters and 5
  // eighths, and 4.0 is 16 eighths, twice the double size. At 1.0 the single picture is taken
  // whole, at 8.
  const struct {
    double displayScale;
    const unsigned char* jpeg;
    int eighths;
  } cases[] = {
      {1.0, single, 8},     {1.25, doubleSize, 5}, {1.5, doubleSize, 6},
      {2.0, doubleSize, 8}, {3.0, doubleSize, 12}, {4.0, doubleSize, 16},
  };
  for (const auto& c : cases) {
    const JpegToDecode decoded = jpegToDecode(both, PictureScale::nearest(c.displayScale));
    EXPECT_EQ(decoded.jpeg.data(), c.jpeg) << c.displayScale;
    EXPECT_EQ(decoded.eighths, c.eighths) << c.displayScale;
  }
}

TEST(PictureScale, AboveOneThePictureAtTwiceTheSizeIsRequired) {
  const unsigned char single[] = {1};
  const EncodedPicture singleOnly{"frame00", single, {}};
  EXPECT_EQ(jpegToDecode(singleOnly, PictureScale::one()).jpeg.data(), single);
  // The single picture is not enlarged in place of the missing one; the call throws.
  EXPECT_THROW(jpegToDecode(singleOnly, PictureScale::nearest(2.0)), PlatformError);
}

}  // namespace
}  // namespace morvane::platform

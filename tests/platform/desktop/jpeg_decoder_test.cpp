/*
 * Decodes the embedded frames into plain memory and checks the size, the byte order and the
 * errors. Each test makes one decoder and hands it a picture, a scale and the pixels of a Buffer,
 * which stands in for a window's image. The tests that decode more than once keep the same decoder
 * throughout, so they also show that nothing from one picture, scale or failure spoils the next.
 * What sizeOf answers has to agree with what decodeInto then fits into a buffer of that size.
 */
#include "platform/desktop/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/frame_set.h"

namespace morvane::platform {
namespace {

constexpr PictureSize kFrameSize{1024, 768};

// The pixels point into the bytes, so the bytes must be declared first: members are initialised in
// the order of declaration. A copy's pixels would still point into the bytes of the Buffer it was
// copied from.
struct Buffer {
  // Four bytes a pixel and no padding between rows: 1024 x 768 takes rows of 4096 bytes, 3,145,728
  // in all. The cast comes first so that the whole product is computed as std::size_t.
  explicit Buffer(PictureSize size, PixelOrder order = PixelOrder::bgrx)
      : bytes(static_cast<std::size_t>(size.width) * size.height * 4),
        pixels{bytes.data(), size, size.width * 4, order} {}
  std::vector<unsigned char> bytes;
  PixelBuffer pixels;
};

TEST(JpegDecoder, EveryFrameDecodesAtItsNaturalSize) {
  JpegDecoder decoder;
  Buffer buffer(kFrameSize);
  for (const EncodedPicture& frame : ui::embeddedFrames()) {
    EXPECT_EQ(decoder.sizeOf(frame, PictureScale::one()), kFrameSize) << frame.name;
    EXPECT_NO_THROW(decoder.decodeInto(frame, PictureScale::one(), buffer.pixels)) << frame.name;
  }
}

TEST(JpegDecoder, DecodesForEachScaleThePictureThatFillsTheWindow) {
  // Twice the size at 2, exact; other scales from the double-size picture, scaled by
  // eighths while decoding: the frame's 1024 x 768 times the scale.
  const struct {
    double displayScale;
    PictureSize size;
  } cases[] = {{1.0, {1024, 768}},
               {1.25, {1280, 960}},
               {1.5, {1536, 1152}},
               {2.0, {2048, 1536}},
               {3.0, {3072, 2304}}};
  JpegDecoder decoder;
  const EncodedPicture& frame = ui::embeddedFrames()[5];
  for (const auto& c : cases) {
    // At 1.25 the double-size 2048 x 1536 is decoded at 5/8, which gives 1280 x 960.
    const PictureScale scale = PictureScale::nearest(c.displayScale);
    EXPECT_EQ(decoder.sizeOf(frame, scale), c.size) << c.displayScale;
    Buffer buffer(c.size);
    EXPECT_NO_THROW(decoder.decodeInto(frame, scale, buffer.pixels)) << c.displayScale;
  }
}

TEST(JpegDecoder, WritesPixelsInTheOrderTheServerTakes) {
  // The same pixel in each order: the channels move, the values stay.
  JpegDecoder decoder;
  const EncodedPicture frame = ui::embeddedFrames()[3];
  Buffer bgrx(kFrameSize, PixelOrder::bgrx);
  Buffer rgbx(kFrameSize, PixelOrder::rgbx);
  Buffer xrgb(kFrameSize, PixelOrder::xrgb);
  decoder.decodeInto(frame, PictureScale::one(), bgrx.pixels);
  decoder.decodeInto(frame, PictureScale::one(), rgbx.pixels);
  decoder.decodeInto(frame, PictureScale::one(), xrgb.pixels);
  // A pixel on the mechanism, away from the black background.
  const std::size_t at = (384 * 1024 + 512) * 4;
  // The offset is row 384, column 512, at four bytes a pixel. In bgrx the blue byte comes first,
  // so these three are the reference for the other orders.
  const unsigned char blue = bgrx.bytes[at], green = bgrx.bytes[at + 1], red = bgrx.bytes[at + 2];
  // With all three channels at 0, the comparisons below would hold for any order of them.
  EXPECT_GT(red + green + blue, 0) << "the pixel chosen is black";
  EXPECT_EQ((std::vector<unsigned char>{rgbx.bytes[at], rgbx.bytes[at + 1], rgbx.bytes[at + 2]}),
            (std::vector<unsigned char>{red, green, blue}));
  // The unused byte leads in xrgb, so the colours start one byte later. That byte is not compared
  // in any order.
  EXPECT_EQ(
      (std::vector<unsigned char>{xrgb.bytes[at + 1], xrgb.bytes[at + 2], xrgb.bytes[at + 3]}),
      (std::vector<unsigned char>{red, green, blue}));
}

TEST(JpegDecoder, APictureThatDoesNotDecodeIsNamedInTheError) {
  const EncodedPicture whole = ui::embeddedFrames()[7];
  // As long as the real picture, so that only the content can give it away, not the length.
  const std::vector<unsigned char> garbage(whole.jpeg.size(), 0x5a);
  const EncodedPicture cases[] = {
      {whole.name, whole.jpeg.first(whole.jpeg.size() / 2), {}},  // cut short
      {whole.name, garbage, {}},
      {whole.name, {}, {}},
  };
  JpegDecoder decoder;
  Buffer buffer(kFrameSize);
  for (const auto& broken : cases) {
    try {
      decoder.decodeInto(broken, PictureScale::one(), buffer.pixels);
      ADD_FAILURE() << "a broken picture of " << broken.jpeg.size() << " bytes decoded";
    } catch (const PlatformError& error) {
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // message begins with the picture's name.
      EXPECT_EQ(std::string(error.what()).rfind("frame07 does not decode: ", 0), 0u)
          << error.what();
    }
  }
  EXPECT_NO_THROW(decoder.decodeInto(whole, PictureScale::one(), buffer.pixels))
      << "the decoder works again afterwards";
}

TEST(JpegDecoder, RefusesAPictureLargerThanItsBuffer) {
  JpegDecoder decoder;
  // Smaller than the 1024 x 768 frame both ways. Decoding it whole would run past the end of these
  // bytes, so the decoder must throw instead.
  Buffer small({1018, 736});
  EXPECT_THROW(decoder.decodeInto(ui::embeddedFrames()[0], PictureScale::one(), small.pixels),
               PlatformError);
}

}  // namespace
}  // namespace morvane::platform

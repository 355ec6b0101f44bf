/*
 * Pins the conversion from picture-area pixels to user-scale coordinates at both corners, the
 * centre and a point outside.
 */
#include "ui/picture_area.h"

#include <gtest/gtest.h>

namespace morvane::ui {
namespace {

TEST(PictureArea, ReportsPixelsInItsUserScale) {
  const UserPoint origin = toUserScale(0, 0);
  EXPECT_EQ(origin.x, 0.0f);
  EXPECT_EQ(origin.y, 0.0f);

  const UserPoint farCorner = toUserScale(kPictureAreaWidth, kPictureAreaHeight);
  EXPECT_EQ(farCorner.x, 14.882802f);
  EXPECT_EQ(farCorner.y, 29.84375f);

  // Expects half the far corner: 29.84375 / 2 = 14.921875.
  const UserPoint centre = toUserScale(509, 384);
  EXPECT_FLOAT_EQ(centre.x, 7.441401f);
  EXPECT_FLOAT_EQ(centre.y, 14.921875f);

  // Negative pixels must stay negative, not clamp to 0.
  const UserPoint outside = toUserScale(-10, -20);
  EXPECT_LT(outside.x, 0.0f);
  EXPECT_LT(outside.y, 0.0f);
}

}  // namespace
}  // namespace morvane::ui

#pragma once

namespace morvane::ui {

// The picture area covers the window's client area and reaches 32 rows below
// it; frames are drawn from its top-left corner at natural size, unscaled.
inline constexpr int kPictureAreaWidth = 1018;
inline constexpr int kPictureAreaHeight = 768;

// Pointer positions are reported in a user scale, not in pixels: the area's
// width spans kScaleWidth units and its height kScaleHeight units.
inline constexpr float kScaleWidth = 14.882802f;
inline constexpr float kScaleHeight = 29.84375f;

struct UserPoint {
  float x;
  float y;
};

// Window pixel position, measured from the area's top-left corner, in the user scale.
UserPoint toUserScale(float pixelX, float pixelY);

}  // namespace morvane::ui

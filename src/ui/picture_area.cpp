/*
 * Scales pixels linearly in double precision, narrowing to float last: pixelY 384 gives 14.921875.
 */
#include "ui/picture_area.h"

namespace morvane::ui {

UserPoint toUserScale(float pixelX, float pixelY) {
  return {static_cast<float>(pixelX * double{kScaleWidth} / kPictureAreaWidth),
          static_cast<float>(pixelY * double{kScaleHeight} / kPictureAreaHeight)};
}

}  // namespace morvane::ui

#include "core/pause.h"

#include <cmath>

namespace morvane {

std::int64_t pauseCounts(float k) {
  // The count runs while it does not exceed k: a negative k, like a NaN, gives none.
  if (!(k >= 0)) {
    return 0;
  }
  if (k >= static_cast<float>(kMaxPauseCounts)) {
    return kMaxPauseCounts;
  }
  return static_cast<std::int64_t>(std::floor(k)) + 1;
}

}  // namespace morvane

#include "core/pause.h"

#include <cmath>

namespace morvane {

std::int64_t pauseCounts(float k) {
  if (k < 0) {
    return 0;
  }
  return static_cast<std::int64_t>(std::floor(k)) + 1;
}

}  // namespace morvane

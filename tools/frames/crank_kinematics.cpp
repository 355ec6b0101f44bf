#include "crank_kinematics.h"

#include <cmath>
#include <numbers>

namespace morvane::frames {

double CrankAngleOfFrame(int frame) {
  return 2.0 * std::numbers::pi * static_cast<double>(frame) / kFrameCount;
}

MechanismPose PoseAtCrankAngle(const CrankGeometry& geometry, double crank_angle_rad) {
  const double r = geometry.crank_radius;
  const double l = geometry.rod_length;
  const double pin_x = r * std::sin(crank_angle_rad);
  const double pin_y = r * std::cos(crank_angle_rad);
  // The piston pin stays on the axis, so the rod's horizontal reach equals the pin's offset.
  const double rod_rise = std::sqrt(l * l - pin_x * pin_x);
  return MechanismPose{
      .crank_angle_rad = crank_angle_rad,
      .crank_pin = {pin_x, pin_y},
      .piston_pin = {0.0, pin_y + rod_rise},
      .rod_tilt_rad = std::asin(pin_x / l),
  };
}

}  // namespace morvane::frames

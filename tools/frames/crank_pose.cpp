// Writes the mechanism pose of one frame as a POV-Ray include, so the scene places its
// parts from these values and does no kinematics of its own.
// Usage: crank_pose FRAME > pose.inc   (FRAME in 0..23)

#include <cstdio>
#include <numbers>
#include <string_view>

#include "crank_kinematics.h"

namespace {

using morvane::frames::CrankAngleOfFrame;
using morvane::frames::CrankGeometry;
using morvane::frames::kFrameCount;
using morvane::frames::PoseAtCrankAngle;

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

bool ParseFrame(std::string_view text, int& frame) {
  if (text.empty() || text.size() > 2) {
    return false;
  }
  int value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') {
      return false;
    }
    value = value * 10 + (digit - '0');
  }
  frame = value;
  return frame < kFrameCount;
}

}  // namespace

int main(int argc, char** argv) {
  int frame = 0;
  if (argc != 2 || !ParseFrame(argv[1], frame)) {
    std::fprintf(stderr, "usage: crank_pose FRAME   (FRAME in 0..%d)\n", kFrameCount - 1);
    return 2;
  }
  const CrankGeometry geometry;
  const double crank_angle = CrankAngleOfFrame(frame);
  const auto pose = PoseAtCrankAngle(geometry, crank_angle);

  // The scene models the crankshaft with its pin on +y and the rod reaching from the piston
  // pin towards -y, and turns them about z. POV-Ray's positive turn takes +y towards -x, the
  // opposite sense to the crank angle; the rod tilt already has POV-Ray's sense.
  std::printf("#version 3.7;\n// Pose of frame %d, written by crank_pose.\n", frame);
  std::printf("#declare CrankRadius = %.9f;\n", geometry.crank_radius);
  std::printf("#declare RodLength = %.9f;\n", geometry.rod_length);
  std::printf("#declare CrankTurn = %.9f;\n", -crank_angle * kDegreesPerRadian);
  std::printf("#declare RodTurn = %.9f;\n", pose.rod_tilt_rad * kDegreesPerRadian);
  std::printf("#declare CrankPin = <%.9f, %.9f, 0>;\n", pose.crank_pin.x, pose.crank_pin.y);
  std::printf("#declare PistonPin = <0, %.9f, 0>;\n", pose.piston_pin.y);
  return 0;
}

#pragma once

// Poses of the single-cylinder slider-crank mechanism shown in the frame set.
// Coordinates lie in the crank plane: x to the right, y up along the cylinder axis,
// origin on the crankshaft axis. Angles grow clockwise as seen from the front, so the
// crank pin travels right after top dead centre.

namespace morvane::frames {

inline constexpr int kFrameCount = 24;

struct CrankGeometry {
  double crank_radius = 1.0;
  double rod_length = 3.5;
};

struct Point2 {
  double x = 0.0;
  double y = 0.0;
};

struct MechanismPose {
  double crank_angle_rad = 0.0;  // 0 at top dead centre
  Point2 crank_pin;
  Point2 piston_pin;          // always on the cylinder axis (x == 0)
  double rod_tilt_rad = 0.0;  // rod direction from piston pin down to crank pin, from vertical
};

// Crank angle of frame `frame` (0 .. kFrameCount-1): one revolution over the frame set,
// frame 0 at top dead centre.
double CrankAngleOfFrame(int frame);

// Exact slider-crank pose; requires rod_length > crank_radius > 0.
MechanismPose PoseAtCrankAngle(const CrankGeometry& geometry, double crank_angle_rad);

}  // namespace morvane::frames

#pragma once

// Poses of the single-cylinder slider-crank mechanism shown in the frame set.
// Coordinates lie in the crank plane, in the cylinder's own frame: y runs along the cylinder
// axis from the crankshaft towards the cylinder head, x is square to it, and the origin is on
// the crankshaft axis. The crank angle is 0 at top dead centre (crank pin on +y) and grows
// as the pin swings towards +x.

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
  double rod_tilt_rad = 0.0;  // direction piston pin to crank pin, from -y towards +x
};

// Crank angle of frame `frame` (0 .. kFrameCount-1): one revolution over the frame set,
// frame 0 at top dead centre.
double CrankAngleOfFrame(int frame);

// Exact slider-crank pose; requires rod_length > crank_radius > 0.
MechanismPose PoseAtCrankAngle(const CrankGeometry& geometry, double crank_angle_rad);

}  // namespace morvane::frames

/*
 * Checks the crank mechanism's pose as a function of the frame number. Most tests turn a frame
 * into a crank angle and then a pose through PoseOfFrame, and compare the result with closed-form
 * geometry. Single tests pin the dead centres and the quarter turn, while the parameterised ones
 * hold rod length, travel and symmetry for the whole turn.
 */
#include "crank_kinematics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace morvane::frames {
namespace {

// Absolute slack for rounding, used for lengths and radians alike. The sine of pi in double
// precision is about 1.2e-16, not 0, so exact comparison would be too strict at frame 12.
constexpr double kTolerance = 1e-12;
const CrankGeometry kGeometry;

MechanismPose PoseOfFrame(int frame) {
  return PoseAtCrankAngle(kGeometry, CrankAngleOfFrame(frame));
}

TEST(CrankKinematics, ProportionsMatchTheDrawing) {
  EXPECT_NEAR(kGeometry.rod_length / kGeometry.crank_radius, 3.5, 0.25);
}

TEST(CrankKinematics, FramesStepFifteenDegreesFromTopDeadCentre) {
  EXPECT_DOUBLE_EQ(CrankAngleOfFrame(0), 0.0);
  // pi / 12 is 15 degrees, so 12 steps make half a turn and 24 a full one.
  EXPECT_NEAR(CrankAngleOfFrame(1), std::numbers::pi / 12.0, kTolerance);
  EXPECT_NEAR(CrankAngleOfFrame(12), std::numbers::pi, kTolerance);
}

TEST(CrankKinematics, FrameZeroIsTopDeadCentre) {
  const auto pose = PoseOfFrame(0);
  EXPECT_NEAR(pose.crank_pin.x, 0.0, kTolerance);
  EXPECT_NEAR(pose.crank_pin.y, kGeometry.crank_radius, kTolerance);
  EXPECT_NEAR(pose.piston_pin.y, kGeometry.rod_length + kGeometry.crank_radius, kTolerance);
  EXPECT_NEAR(pose.rod_tilt_rad, 0.0, kTolerance);
}

TEST(CrankKinematics, FrameTwelveIsBottomDeadCentre) {
  const auto pose = PoseOfFrame(12);
  EXPECT_NEAR(pose.crank_pin.x, 0.0, kTolerance);
  EXPECT_NEAR(pose.crank_pin.y, -kGeometry.crank_radius, kTolerance);
  EXPECT_NEAR(pose.piston_pin.y, kGeometry.rod_length - kGeometry.crank_radius, kTolerance);
  EXPECT_NEAR(pose.rod_tilt_rad, 0.0, kTolerance);
}

TEST(CrankKinematics, QuarterTurnFollowsTheExactSliderCrankLaw) {
  // With the crank square to the axis the rod spans the hypotenuse: a sine approximation
  // would put the piston pin at rod_length instead.
  const auto pose = PoseOfFrame(6);
  const double r = kGeometry.crank_radius;
  const double l = kGeometry.rod_length;
  // With l = 3.5 r this is about 3.354 r, so the approximation would miss by 0.146 r.
  EXPECT_NEAR(pose.piston_pin.y, std::sqrt(l * l - r * r), kTolerance);
  EXPECT_NEAR(pose.rod_tilt_rad, std::asin(r / l), kTolerance);
}

class CrankKinematicsEveryFrame : public testing::TestWithParam<int> {};

TEST_P(CrankKinematicsEveryFrame, RodJoinsCrankPinAndPistonPin) {
  const auto pose = PoseOfFrame(GetParam());
  EXPECT_NEAR(pose.piston_pin.x, 0.0, kTolerance);
  EXPECT_NEAR(std::hypot(pose.crank_pin.x, pose.crank_pin.y), kGeometry.crank_radius, kTolerance);
  const double dx = pose.crank_pin.x - pose.piston_pin.x;
  const double dy = pose.crank_pin.y - pose.piston_pin.y;
  EXPECT_NEAR(std::hypot(dx, dy), kGeometry.rod_length, kTolerance);
  // The tilt handed to the scene points the rod from the piston pin at the crank pin.
  EXPECT_NEAR(kGeometry.rod_length * std::sin(pose.rod_tilt_rad), dx, kTolerance);
  // The minus sign is there because the crank pin lies below the piston pin: at frame 0 the tilt
  // is 0 and dy is -rod_length.
  EXPECT_NEAR(-kGeometry.rod_length * std::cos(pose.rod_tilt_rad), dy, kTolerance);
}

TEST_P(CrankKinematicsEveryFrame, PistonStaysBetweenTheDeadCentres) {
  const auto pose = PoseOfFrame(GetParam());
  EXPECT_LE(pose.piston_pin.y, PoseOfFrame(0).piston_pin.y + kTolerance);
  EXPECT_GE(pose.piston_pin.y, PoseOfFrame(12).piston_pin.y - kTolerance);
}

TEST_P(CrankKinematicsEveryFrame, MirrorFrameMirrorsThePose) {
  const int frame = GetParam();
  const auto pose = PoseOfFrame(frame);
  // The modulo brings frame 0 back to itself instead of to kFrameCount; in a turn of 24, frame 5
  // pairs with 19.
  const auto mirror = PoseOfFrame((kFrameCount - frame) % kFrameCount);
  EXPECT_NEAR(mirror.crank_pin.x, -pose.crank_pin.x, kTolerance);
  EXPECT_NEAR(mirror.crank_pin.y, pose.crank_pin.y, kTolerance);
  EXPECT_NEAR(mirror.piston_pin.y, pose.piston_pin.y, kTolerance);
  EXPECT_NEAR(mirror.rod_tilt_rad, -pose.rod_tilt_rad, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Frames, CrankKinematicsEveryFrame, testing::Range(0, kFrameCount));

}  // namespace
}  // namespace morvane::frames

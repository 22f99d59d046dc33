/*
 * Computes the head pose as a function of time: yaw and pitch follow two sine waves, and the
 * stored origin yaw is taken off when a pose is asked for. Recentering changes only that yaw.
 */
#include "simhmd/Tracking.h"

#include <cmath>

namespace simhmd {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// Slow enough to read as someone looking around, not shaking their head.
constexpr double kYawPeriod = 16.0;
constexpr double kPitchPeriod = 11.0;
constexpr double kYawAmplitude = 0.35;
constexpr double kPitchAmplitude = 0.12;

float YawAt(bool lookAround, double seconds) {
  return lookAround ? static_cast<float>(kYawAmplitude * std::sin(kTwoPi * seconds / kYawPeriod)) : 0.0f;
}

}  // namespace

Pose Tracking::RawHeadAt(double seconds) const {
  Pose head;
  if (!lookAround_) return head;
  float pitch = static_cast<float>(kPitchAmplitude * std::sin(kTwoPi * seconds / kPitchPeriod));
  head.orientation = QuatFromYawPitch(YawAt(true, seconds), pitch);
  return head;
}

Pose Tracking::HeadAt(double seconds) const {
  Pose head = RawHeadAt(seconds);
  head.orientation = Multiply(QuatFromYawPitch(-originYaw_, 0.0f), head.orientation);
  return head;
}

Pose Tracking::HeadToEye(int eye) const {
  Pose offset;
  offset.position.x = (eye == 0 ? -0.5f : 0.5f) * ipd_;
  return offset;
}

// Pitch is left alone. At 4 s the raw yaw is at its peak, 0.35 * sin(pi / 2) = 0.35, and that
// becomes the new zero.
void Tracking::Recenter(double seconds) { originYaw_ = YawAt(lookAround_, seconds); }

}  // namespace simhmd

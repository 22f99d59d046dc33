// What a headset runtime gives for each eye: its pose in the tracking space
// and its field of view. Every session speaks these types; the scene turns
// them into matrices.
#pragma once

namespace headset {

// Pose in the runtime's tracking space: unit quaternion (x, y, z, w) and
// position (x, y, z).
struct EyePose {
  float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float position[3] = {0.0f, 0.0f, 0.0f};
};

// Tangents of the four half-angles of an eye's field of view (all positive
// for a field that contains the view axis).
struct EyeFov {
  float upTan = 1.0f;
  float downTan = 1.0f;
  float leftTan = 1.0f;
  float rightTan = 1.0f;
};

// A runtime's pose, from any pose type whose orientation has x, y, z, w and
// whose position has x, y, z.
template <class Quaternion, class Position>
EyePose MakeEyePose(const Quaternion& orientation, const Position& position) {
  return EyePose{{orientation.x, orientation.y, orientation.z, orientation.w}, {position.x, position.y, position.z}};
}

}  // namespace headset

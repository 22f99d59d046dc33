// The show's choreography: every per-frame value is a curve over the music
// time t in seconds, recomputed from t alone each frame, so the picture at a
// given music time is always the same but for the tracked head.
#pragma once

#include <cstdint>

#include "geometry/Matrix.h"

namespace scene {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// (x - a) / (b - a) held to 0..1.
float LinearStep(float x, float a, float b);
// x^3 (x (6x - 15) + 10), not clamped: it is only given values in 0..1.
float SmootherStep(float x);

struct ScriptValues {
  geometry::Vector3 camera{0.0f, 3.0f, -108.0f};  // rig position; also "v3CameraPosition"
  float pitch = kHalfPi;                          // tilt about world X; pi/2 looks straight down
  float scroll[4] = {0.0f, 0.0f, 0.0f, 0.0f};     // "fScrollStrength"
  float fade = 1.0f;                              // "fFade": 1 full picture, 0 black
  float sphereYaw = 0.0f;                         // turn of the sphere about its vertical axis
};

ScriptValues EvaluateScript(float t);

}  // namespace scene

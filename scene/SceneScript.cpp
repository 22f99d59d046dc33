/*
 * Computes the frame's values from time alone, with LinearStep turning a time span into 0..1 and
 * SmootherStep easing it.
 */
#include "scene/SceneScript.h"

namespace scene {

float LinearStep(float x, float a, float b) {
  // a and b must differ, since their difference is the divisor.
  float u = (x - a) / (b - a);
  if (u < 0.0f) u = 0.0f;
  if (u > 1.0f) u = 1.0f;
  return u;
}

float SmootherStep(float x) { return x * x * x * (x * (6.0f * x - 15.0f) + 10.0f); }

ScriptValues EvaluateScript(float t) {
  ScriptValues v;
  v.fade = 1.0f - LinearStep(t, 68.0f, 78.0f);
  v.scroll[0] = LinearStep(t, 0.0f, 22.0f);
  v.scroll[1] = LinearStep(t, 5.0f, 22.0f);
  v.scroll[2] = LinearStep(t, 11.0f, 22.0f);
  v.scroll[3] = 0.0f;

  // The height pieces meet at their ends: 3 at 22 s, 30 at 36 s, 10 at 58 s. After 78 s camera and
  // pitch drop back to their defaults, when the fade is already 0.
  if (t > 22.0f && t <= 36.0f) {
    v.camera.y = SmootherStep(LinearStep(t, 22.0f, 36.0f)) * 27.0f + 3.0f;
  } else if (t > 36.0f && t <= 58.0f) {
    const float u = LinearStep(t, 36.0f, 58.0f);
    v.pitch = SmootherStep(1.0f - u) * kHalfPi;
    v.camera.y = 30.0f - SmootherStep(u) * 20.0f;
  } else if (t > 58.0f && t <= 78.0f) {
    v.camera.y = 10.0f;
    v.pitch = 0.0f;
  }

  if (t > 22.0f && t <= 78.0f) v.camera.z = LinearStep(t, 22.0f, 78.0f) * 50.0f - 108.0f;
  v.sphereYaw = t / 40.0f;
  return v;
}

}  // namespace scene

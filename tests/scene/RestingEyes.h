// The eyes the scene tests and benchmarks give an offscreen session: a head
// at rest at the tracking origin and a square field of view; where eye
// transforms are given, the eye is raised by the usual 1.85.
#pragma once

#include "scene/OffscreenSession.h"
#include "geometry/Matrix.h"

inline void GiveRestingEyes(scene::OffscreenSession& session, float fovTan) {
  for (scene::OffscreenEye& eye : session.eyes) {
    eye.fov = {fovTan, fovTan, fovTan, fovTan};
    eye.eyeToHead = geometry::Translation(0.0f, 1.85f, 0.0f);
  }
}

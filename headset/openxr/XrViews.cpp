/*
 * Turns a view's signed angles into tangents, negating down and left, so an angleLeft of -45
 * degrees gives leftTan 1.
 */
#include "headset/openxr/XrViews.h"

#include <cmath>

namespace headset::openxr {

headset::EyeFov FovTangents(const XrFovf& fov) {
  headset::EyeFov out;
  out.upTan = std::tan(fov.angleUp);
  out.downTan = std::tan(-fov.angleDown);
  out.leftTan = std::tan(-fov.angleLeft);
  out.rightTan = std::tan(fov.angleRight);
  return out;
}

}  // namespace headset::openxr

// A located OpenXR view as the frame code's pose and field of view.
#pragma once

#include "headset/EyePose.h"
#include "headset/openxr/XrHeaders.h"

namespace xrviews {

// OpenXR gives signed half-angles (left and down negative for a field that
// contains the view axis); the frame code wants the four positive tangents.
vell::EyeFov FovTangents(const XrFovf& fov);

}  // namespace xrviews

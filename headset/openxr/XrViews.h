// A located OpenXR view as the frame code's pose and field of view.
#pragma once

#include "headset/EyePose.h"
#include "headset/openxr/XrHeaders.h"

namespace headset::openxr {

// OpenXR gives signed half-angles (left and down negative for a field that
// contains the view axis); the frame code wants the four positive tangents.
headset::EyeFov FovTangents(const XrFovf& fov);

}  // namespace headset::openxr

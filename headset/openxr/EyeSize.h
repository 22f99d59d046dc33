// The eye image size demo_openxr asks the runtime for: its recommended size,
// scaled by VELL_XR_EYE_SCALE (0.25 to 2; 1, the recommended size, by
// default) for a sharper or a cheaper picture, and never more than the
// runtime's largest.
#pragma once

#include <cstdint>

#include "platform/Settings.h"

namespace headset::openxr {

constexpr double kMinEyeScale = 0.25;
constexpr double kMaxEyeScale = 2.0;

struct EyeSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool clamped = false;  // the scaled size was more than the runtime's largest
};

// Each side scaled and rounded to the nearest whole pixel (at least one); a
// scale above 1 that the largest cannot hold is lowered until it can (never
// below 1), and the sides are then held within the largest.
EyeSize ScaledEyeSize(uint32_t recommendedWidth, uint32_t recommendedHeight, uint32_t maxWidth, uint32_t maxHeight,
                      double scale);

// A plain decimal number within kMinEyeScale .. kMaxEyeScale ("0.5", "1.25",
// "2"); false for anything else.
bool ParseEyeScale(const char* text, double* scale);
// VELL_XR_EYE_SCALE; a value that cannot be used is refused in one line and 1 is used.
double ReadEyeScale(platform::EnvLookup lookup = nullptr);

}  // namespace headset::openxr

#include "headset/openxr/EyeSize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace headset::openxr {

namespace {

uint32_t Scaled(uint32_t side, double scale) { return static_cast<uint32_t>(std::max(1.0, std::round(side * scale))); }

}  // namespace

EyeSize ScaledEyeSize(uint32_t recommendedWidth, uint32_t recommendedHeight, uint32_t maxWidth, uint32_t maxHeight,
                      double scale) {
  EyeSize size;
  // Past the largest the scale itself is held back, so the eye keeps its
  // shape; the sides are then held within the largest against rounding.
  if (recommendedWidth > 0 && recommendedHeight > 0) {
    const double fits = std::min(double(maxWidth) / recommendedWidth, double(maxHeight) / recommendedHeight);
    if (scale > fits && scale > 1.0) {
      scale = std::max(1.0, fits);
      size.clamped = true;
    }
  }
  const uint32_t width = Scaled(recommendedWidth, scale), height = Scaled(recommendedHeight, scale);
  size.width = std::min(width, maxWidth);
  size.height = std::min(height, maxHeight);
  size.clamped = size.clamped || size.width != width || size.height != height;
  return size;
}

bool ParseEyeScale(const char* text, double* scale) {
  // Digits with at most one point: no signs, exponents, hex or words, which
  // strtod alone would take.
  if (!text || !*text || std::strspn(text, "0123456789.") != std::strlen(text)) return false;
  if (std::strchr(text, '.') != std::strrchr(text, '.') || std::strcmp(text, ".") == 0) return false;
  const double value = std::strtod(text, nullptr);
  if (!(value >= kMinEyeScale && value <= kMaxEyeScale)) return false;
  *scale = value;
  return true;
}

double ReadEyeScale(platform::EnvLookup lookup) {
  double scale = 1.0;
  platform::Settings(lookup).Parse(
      "VELL_XR_EYE_SCALE", [&](const char* v) { return ParseEyeScale(v, &scale); },
      "a scale of the runtime's recommended eye size, 0.25 to 2", "1, the recommended size");
  return scale;
}

}  // namespace headset::openxr

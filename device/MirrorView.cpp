/*
 * Reads which eyes the mirror shows and computes the rectangle each one fills. MirrorRect gives an
 * eye its share of the window, scales the picture to fit inside and centres it there.
 */
#include "device/MirrorView.h"

#include <algorithm>
#include <cmath>

namespace device {

MirrorView ReadMirrorView(MirrorView fallback, platform::EnvLookup lookup) {
  static const char* const kNames[] = {"black", "left", "both"};
  // Choice's result is cast straight to MirrorView, so both name lists must keep the order of the
  // enum.
  const int chosen =
      platform::Settings(lookup).Choice("VELL_MIRROR", {"black", "left", "both"}, int(fallback), kNames[int(fallback)]);
  return static_cast<MirrorView>(chosen);
}

bool MirrorRect(MirrorView view, int eye, uint32_t eyeWidth, uint32_t eyeHeight, uint32_t width, uint32_t height,
                gpu::Rect* rect) {
  if (view == MirrorView::Black || (eye != 0 && eye != 1) || (view == MirrorView::LeftEye && eye != 0)) return false;
  if (eyeWidth == 0 || eyeHeight == 0 || width == 0 || height == 0) return false;
  // The eye's share of the window: all of it, or its half side by side.
  const uint32_t shares = view == MirrorView::BothEyes ? 2 : 1;
  const double shareWidth = double(width) / shares;
  // The smaller ratio makes both sides fit. With both eyes at 1000 x 1000 in a 1280 x 720 window,
  // the scale is min(0.64, 0.72) = 0.64, and eye 1 covers x 640 to 1280 and y 40 to 680.
  const double scale = std::min(shareWidth / eyeWidth, double(height) / eyeHeight);
  // A very narrow picture could round to zero width; one pixel is the least it gets.
  const int32_t w = std::max<int32_t>(1, int32_t(std::lround(eyeWidth * scale)));
  const int32_t h = std::max<int32_t>(1, int32_t(std::lround(eyeHeight * scale)));
  const int32_t shareLeft = int32_t(std::lround(shareWidth * eye));
  rect->left = shareLeft + int32_t((std::lround(shareWidth) - w) / 2);
  rect->top = (int32_t(height) - h) / 2;
  // Rounding never takes it past the window.
  rect->right = std::min(rect->left + w, int32_t(width));
  rect->bottom = std::min(rect->top + h, int32_t(height));
  return true;
}

}  // namespace device

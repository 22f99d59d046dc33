// What the mirror window shows of the headset's eye images, for onlookers and
// desktop recordings: the left eye, both eyes side by side, or nothing
// (black). Each eye is scaled to its share of the window with its shape
// kept, centred, the rest black.
#pragma once

#include <cstdint>

#include "gpu/Gpu.h"
#include "platform/Settings.h"

namespace device {

enum class MirrorView { Black, LeftEye, BothEyes };

// VELL_MIRROR=left|both|black; `fallback` when unset, and a value that
// cannot be used is refused in one line.
MirrorView ReadMirrorView(MirrorView fallback, platform::EnvLookup lookup = nullptr);

// Where `eye` (0 left, 1 right) of eyeWidth x eyeHeight goes in a window of
// width x height under `view`; false when the view shows no such eye or
// either size is empty.
bool MirrorRect(MirrorView view, int eye, uint32_t eyeWidth, uint32_t eyeHeight, uint32_t width, uint32_t height,
                gpu::Rect* rect);

}  // namespace device

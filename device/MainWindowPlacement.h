// Where the mirror window goes and how it looks, worked out from the display
// settings and the screen size alone so it can be checked without a display.
#pragma once

#include <cstdint>
#include <vector>

#include "device/RenderDevice.h"
#include "gpu/Gpu.h"
#include "platform/window/Window.h"

namespace device {

struct MainWindowPlacement {
  int x = 0, y = 0;                // client area top-left
  uint32_t width = 0, height = 0;  // client area
  platform::WindowStyle style = platform::WindowStyle::Captioned;
  bool hideCursor = false;
  bool fullscreenSwapChain = false;
};

// Mode 2 covers the whole screen; every mode is centred on the primary screen
// with the integer division truncating toward zero, so a window larger than
// the screen gets a negative position and stays centred.
MainWindowPlacement PlaceMainWindow(const DisplaySettings& settings, uint32_t screenWidth, uint32_t screenHeight);

// First mode of exactly width x height in list order, copied whole into
// *mode; false with *mode untouched when none matches.
bool PickDisplayMode(const std::vector<gpu::ModeDesc>& modes, uint32_t width, uint32_t height, gpu::ModeDesc* mode);

}  // namespace device

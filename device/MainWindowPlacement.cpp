/*
 * Works out the window's place and the display mode from plain values, without touching a window
 * or a device. RenderDevice calls both functions while it creates its window and swap chain.
 */
#include "device/MainWindowPlacement.h"

namespace device {

MainWindowPlacement PlaceMainWindow(const DisplaySettings& settings, uint32_t screenWidth, uint32_t screenHeight) {
  MainWindowPlacement p;
  p.width = settings.width;
  p.height = settings.height;
  // Only the window takes the screen's size here, which makes x and y come out as 0.
  if (settings.windowMode == WindowMode::ScreenCovering) {
    p.width = screenWidth;
    p.height = screenHeight;
  }
  const bool captioned = settings.windowMode == WindowMode::Captioned;
  p.style = captioned ? platform::WindowStyle::Captioned : platform::WindowStyle::Popup;
  p.hideCursor = !captioned;
  p.fullscreenSwapChain = settings.windowMode == WindowMode::FullScreen;
  // Signed arithmetic: the difference is negative for a window wider or
  // taller than the screen.
  p.x = static_cast<int>((static_cast<int64_t>(screenWidth) - static_cast<int64_t>(p.width)) / 2);
  // On a screen 1080 high, a window of 720 gets y = 180 and one of 1200 gets -60.
  p.y = static_cast<int>((static_cast<int64_t>(screenHeight) - static_cast<int64_t>(p.height)) / 2);
  return p;
}

bool PickDisplayMode(const std::vector<gpu::ModeDesc>& modes, uint32_t width, uint32_t height, gpu::ModeDesc* mode) {
  for (const gpu::ModeDesc& m : modes) {
    if (m.Width == width && m.Height == height) {
      *mode = m;
      return true;
    }
  }
  return false;
}

}  // namespace device

/*
 * Checks two pure calculations behind the main window, with no display needed: where the window
 * goes for a mode and size, and which display mode fits a requested size. The first runs from a
 * table of cases, the second on short hand-made mode lists.
 */
#include <gtest/gtest.h>

#include "device/MainWindowPlacement.h"

namespace {

struct PlacementCase {
  device::WindowMode mode;
  uint32_t width, height, screenWidth, screenHeight;
  int x, y;
  uint32_t windowWidth, windowHeight;
  platform::WindowStyle style;
  bool hideCursor, fullscreen;
};

TEST(MainWindowPlacement, ModesSizesAndCentring) {
  using platform::WindowStyle;
  // Centring halves the spare space: (1920 - 640) / 2 = 640 and (1080 - 360) / 2 = 360. Only the
  // screen-covering mode takes the screen's size and starts at 0, 0. For height 2001, -921 / 2
  // gives -460, and a spare of -1 gives 0; rounding down would give -461 and -1.
  const PlacementCase cases[] = {
      {device::WindowMode::Captioned, 640, 360, 1920, 1080, 640, 360, 640, 360, WindowStyle::Captioned, false, false},
      {device::WindowMode::FullScreen, 640, 360, 1920, 1080, 640, 360, 640, 360, WindowStyle::Popup, true, true},
      {device::WindowMode::ScreenCovering, 640, 360, 1920, 1080, 0, 0, 1920, 1080, WindowStyle::Popup, true, false},
      // Larger than the screen: negative, still centred, truncated toward zero.
      {device::WindowMode::Captioned, 3000, 2001, 1920, 1080, -540, -460, 3000, 2001, WindowStyle::Captioned, false,
       false},
      {device::WindowMode::Captioned, 641, 361, 640, 360, 0, 0, 641, 361, WindowStyle::Captioned, false, false},
  };
  for (const PlacementCase& c : cases) {
    device::DisplaySettings s;
    s.width = c.width;
    s.height = c.height;
    s.windowMode = c.mode;
    device::MainWindowPlacement p = PlaceMainWindow(s, c.screenWidth, c.screenHeight);
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " " << c.width << "x" << c.height);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.width, c.windowWidth);
    EXPECT_EQ(p.height, c.windowHeight);
    EXPECT_EQ(p.style, c.style);
    EXPECT_EQ(p.hideCursor, c.hideCursor);
    EXPECT_EQ(p.fullscreenSwapChain, c.fullscreen);
  }
}

gpu::ModeDesc Mode(uint32_t w, uint32_t h, uint32_t hz, uint32_t scaling = 0) {
  gpu::ModeDesc m;
  m.Width = w;
  m.Height = h;
  m.RefreshRate = {hz, 1};
  m.Format = gpu::kFormatR8G8B8A8Unorm;
  m.Scaling = scaling;
  return m;
}

TEST(PickDisplayMode, FirstModeOfTheSizeIsCopiedWhole) {
  // Two modes match in size. Rate 60 and scaling 2 together can only come from the first match,
  // copied with its other fields.
  std::vector<gpu::ModeDesc> modes = {Mode(1920, 1080, 60), Mode(640, 360, 60, 2), Mode(640, 360, 75)};
  gpu::ModeDesc out;
  ASSERT_TRUE(device::PickDisplayMode(modes, 640, 360, &out));
  EXPECT_EQ(out.RefreshRate.Numerator, 60u);
  EXPECT_EQ(out.Scaling, 2u);
}

TEST(PickDisplayMode, NoMatchLeavesTheDescriptionUntouched) {
  // Near misses: one shares only the width, one has the sides swapped.
  std::vector<gpu::ModeDesc> modes = {Mode(1920, 1080, 60), Mode(640, 480, 60), Mode(360, 640, 60)};
  gpu::ModeDesc out;
  out.Width = 640;
  out.Height = 360;
  EXPECT_FALSE(device::PickDisplayMode(modes, 640, 360, &out));
  EXPECT_EQ(out.RefreshRate.Numerator, 0u);
  EXPECT_EQ(out.RefreshRate.Denominator, 0u);
  EXPECT_FALSE(device::PickDisplayMode({}, 640, 360, &out));
}

}  // namespace

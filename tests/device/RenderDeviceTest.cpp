// The mirror window and device on the virtual display: placement per window
// mode, the black back buffer, the quit flag from Esc and from closing, one
// event per pump, and teardown after a failed creation.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "device/RenderDevice.h"
#include "gpu/RefPtr.h"
#include "platform/window/Window.h"
#include "tests/programs/PrivateDisplay.h"
#include "tests/programs/XWindows.h"

namespace {

constexpr const char* kTitle = "tarnvik - now on directx 11!";

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class RenderDeviceOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // A display of the test's own: windows of tests running beside it would
    // take the focus and slip focus events between the ones counted here.
    std::string error;
    if (!xwindows::UsePrivateDisplay(&error)) {
      ASSERT_TRUE(error.empty()) << error;
      GTEST_SKIP() << "needs a display (install Xvfb)";
    }
    gpu::EnableValidation(true);
    ASSERT_TRUE(platform::ScreenSize(&screenWidth_, &screenHeight_));
  }
  void TearDown() override {
    device_.Destroy();
    EXPECT_TRUE(gpu::TakeValidationMessages().empty());
  }

  bool Make(device::WindowMode mode) {
    device::DisplaySettings settings;
    settings.width = 640;
    settings.height = 360;
    settings.windowMode = mode;
    return device_.Create(settings);
  }
  // Pumps until nothing is pending; the window system's own start-up events
  // (shown, exposed, focus) are worked off one per call. A round trip on
  // another connection comes first: once the server answers it, it has also
  // handled the window's earlier requests and sent the events they caused,
  // so a slow server cannot deliver one of them after the drain.
  void Drain() {
    ASSERT_TRUE(xwindows::Exists(kTitle, ::getpid()));
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
      if (device_.GetWindow()->PumpOne() == platform::WindowEvent::None) {
        std::this_thread::sleep_for(20ms);
        if (device_.GetWindow()->PumpOne() == platform::WindowEvent::None) return;
      }
    }
    ADD_FAILURE() << "the window's events never ran out";
  }
  std::vector<uint8_t> BackBuffer(uint32_t* width) {
    gpu::RefPtr<gpu::Texture2D> texture;
    EXPECT_EQ(device_.GetSwapChain()->GetBuffer(0, texture.Put()), gpu::kOk);
    gpu::Texture2DDesc desc;
    texture->GetDesc(&desc);
    *width = desc.Width;
    std::vector<uint8_t> texels;
    device_.GetContext()->ReadBack(texture.get(), &texels);
    return texels;
  }

  device::RenderDevice device_;
  uint32_t screenWidth_ = 0, screenHeight_ = 0;
};

TEST_F(RenderDeviceOnDisplay, CaptionedModeIsCentredAndFullScreenModesCoverTheScreen) {
  struct Case {
    device::WindowMode mode;
    bool coversScreen;
  };
  for (Case c : {Case{device::WindowMode::Captioned, false}, Case{device::WindowMode::FullScreen, true},
                 Case{device::WindowMode::ScreenCovering, true}}) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode));
    ASSERT_TRUE(Make(c.mode));
    int x = 0, y = 0;
    uint32_t w = 0, h = 0;
    device_.GetWindow()->GetPlacement(&x, &y, &w, &h);
    if (c.coversScreen) {
      EXPECT_EQ(x, 0);
      EXPECT_EQ(y, 0);
      EXPECT_EQ(w, screenWidth_);
      EXPECT_EQ(h, screenHeight_);
    } else {
      EXPECT_EQ(x, static_cast<int>(screenWidth_ - 640) / 2);
      EXPECT_EQ(y, static_cast<int>(screenHeight_ - 360) / 2);
      EXPECT_EQ(w, 640u);
      EXPECT_EQ(h, 360u);
    }
    // Whatever the window, the back buffer keeps the settings' size.
    uint32_t bufferWidth = 0;
    std::vector<uint8_t> texels = BackBuffer(&bufferWidth);
    EXPECT_EQ(bufferWidth, 640u);
    EXPECT_EQ(texels.size(), 640u * 360u * 4u);
    device_.Destroy();
  }
}

TEST_F(RenderDeviceOnDisplay, PumpClearsTheBackBufferToOpaqueBlackOrTheColourGiven) {
  ASSERT_TRUE(Make(device::WindowMode::Captioned));
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  device_.PumpMessages(red);
  uint32_t width = 0;
  std::vector<uint8_t> texels = BackBuffer(&width);
  ASSERT_FALSE(texels.empty());
  EXPECT_EQ(texels[0], 255);
  EXPECT_EQ(texels[1], 0);
  device_.PumpMessages();
  texels = BackBuffer(&width);
  for (size_t i = 0; i < texels.size(); i += 4) {
    ASSERT_EQ(texels[i] | texels[i + 1] | texels[i + 2], 0) << "texel " << i / 4;
    ASSERT_EQ(texels[i + 3], 255) << "texel " << i / 4;
  }
  device_.Present();
}

TEST_F(RenderDeviceOnDisplay, OneEventPerPumpAndHeldEscQuitsOnItsFirstPress) {
  ASSERT_TRUE(Make(device::WindowMode::Captioned));
  Drain();
  EXPECT_FALSE(device_.QuitRequested());
  // Two presses at the same instant read as Esc held down: a press, its
  // repeat, one release. One event per call; the first press already quits.
  ASSERT_TRUE(xwindows::SendEscape(kTitle, ::getpid()));
  ASSERT_TRUE(xwindows::SendEscape(kTitle, ::getpid()));
  std::vector<platform::WindowEvent> seen;
  for (auto deadline = Clock::now() + 30s; Clock::now() < deadline && seen.size() < 3;) {
    platform::WindowEvent e = device_.GetWindow()->PumpOne();
    if (e == platform::WindowEvent::None) {
      std::this_thread::sleep_for(20ms);
      continue;
    }
    seen.push_back(e);
    device::RenderDevice::WindowProc(e);
    if (seen.size() == 1) {
      EXPECT_TRUE(device_.QuitRequested());
    }
  }
  using E = platform::WindowEvent;
  EXPECT_EQ(seen, (std::vector<E>{E::KeyEscape, E::KeyEscape, E::Other}));
  EXPECT_TRUE(device_.QuitRequested());
  EXPECT_TRUE(device_.GetWindow()->IsVisible());
}

TEST_F(RenderDeviceOnDisplay, ClosingSetsTheQuitFlagAndTakesTheWindowOffTheScreen) {
  ASSERT_TRUE(Make(device::WindowMode::Captioned));
  Drain();
  ASSERT_TRUE(xwindows::SendClose(kTitle, ::getpid()));
  for (auto deadline = Clock::now() + 30s; Clock::now() < deadline && !device_.QuitRequested();) {
    device_.PumpMessages();
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(device_.QuitRequested());
  EXPECT_FALSE(device_.GetWindow()->IsVisible());
  // The frame in which it was handled still clears and presents harmlessly.
  device_.PumpMessages();
  device_.Present();
}

TEST_F(RenderDeviceOnDisplay, MissingBackBufferViewIsNoFailureAndClearsAsNothing) {
  // The first creation after the device is the back buffer's; without it the
  // mirror has nothing to clear, which decides nothing.
  gpu::InjectCreationFailure(1);
  bool created = Make(device::WindowMode::Captioned);
  gpu::InjectCreationFailure(0);
  EXPECT_TRUE(created);
  device_.PumpMessages();
  device_.SetBackBufferTarget(nullptr);
  device_.Present();
  device_.Destroy();
  EXPECT_EQ(device_.GetWindow(), nullptr);
  EXPECT_EQ(device_.GetDevice(), nullptr);
  device_.Destroy();  // twice is harmless
  EXPECT_TRUE(Make(device::WindowMode::Captioned));
}

TEST(RenderDeviceHeadless, MakesADeviceWithoutWindowOrSwapChain) {
  device::RenderDevice device;
  ASSERT_TRUE(device.CreateHeadless());
  EXPECT_NE(device.GetDevice(), nullptr);
  EXPECT_NE(device.GetContext(), nullptr);
  EXPECT_EQ(device.GetWindow(), nullptr);
  EXPECT_EQ(device.GetSwapChain(), nullptr);
  device.PumpMessages();  // nothing to pump or clear
  device.Present();
  EXPECT_FALSE(device.QuitRequested());
  device.Destroy();
}

}  // namespace

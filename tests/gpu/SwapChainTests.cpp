#include <SDL2/SDL.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "tests/gpu/GpuTestSupport.h"

namespace gpu::testing {
namespace {

class BareWindow : public NativeWindow {
 public:
  explicit BareWindow(uint32_t flags) {
    window_ = SDL_CreateWindow("gpu test", 0, 0, 64, 48, flags | SDL_WINDOW_SHOWN);
  }
  ~BareWindow() override {
    if (window_) SDL_DestroyWindow(window_);
  }
  void* SdlWindow() override { return window_; }
  bool ok() const { return window_ != nullptr; }

 private:
  SDL_Window* window_ = nullptr;
};

class SwapChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
    TakeValidationMessages();
  }
  void TearDown() override {
    back_.Reset();
    chain_.Reset();
    context_.Reset();
    device_.Reset();
    window_.reset();
    SDL_Quit();
    for (const std::string& m : TakeValidationMessages()) ADD_FAILURE() << "validation: " << m;
  }
  static SwapChainDesc Describe(NativeWindow* w) {
    SwapChainDesc d;
    d.BufferDesc.Width = 64;
    d.BufferDesc.Height = 48;
    d.BufferDesc.Format = kFormatR8G8B8A8Unorm;
    d.OutputWindow = w;
    return d;
  }
  // A device and swap chain for a fresh window made with `flags`, and its back buffer.
  void Create(uint32_t flags, bool windowed = true) {
    window_ = std::make_unique<BareWindow>(flags);
    ASSERT_TRUE(window_->ok()) << SDL_GetError();
    SwapChainDesc desc = Describe(window_.get());
    desc.Windowed = windowed;
    ASSERT_EQ(CreateDeviceAndSwapChain(&desc, chain_.Put(), device_.Put(), context_.Put()), kOk);
    ASSERT_EQ(chain_->GetBuffer(0, back_.Put()), kOk);
  }

  // Declared in release order: the window outlives what presents into it.
  std::unique_ptr<BareWindow> window_;
  RefPtr<Device> device_;
  RefPtr<DeviceContext> context_;
  RefPtr<SwapChain> chain_;
  RefPtr<Texture2D> back_;
};

TEST_F(SwapChainTest, PresentsTheClearedBackBufferAtTheRefreshRate) {
  ASSERT_NO_FATAL_FAILURE(Create(SDL_WINDOW_VULKAN));
  Texture2DDesc td;
  back_->GetDesc(&td);
  EXPECT_EQ(td.Width, 64u);
  EXPECT_EQ(td.Format, kFormatR8G8B8A8Unorm);
  RefPtr<RenderTargetView> rtv;
  ASSERT_EQ(device_->CreateRenderTargetView(back_.get(), nullptr, rtv.Put()), kOk);
  const int frames = 12;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    const float black[4] = {0, 0, 0, 1};
    context_->ClearRenderTargetView(rtv.get(), black);
    ASSERT_EQ(chain_->Present(1, 0), kOk) << "frame " << i;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // At 60 Hz (or any refresh up to 120 Hz) twelve vertical blanks take at least 0.09 s.
  EXPECT_GE(seconds, (frames - 1) / 120.0);
  // The back buffer stays valid and drawable across presents.
  std::vector<uint8_t> bytes;
  ASSERT_EQ(context_->ReadBack(back_.get(), &bytes), kOk);
  EXPECT_EQ(bytes[3], 255);
}

TEST_F(SwapChainTest, AFullScreenSwapChainMakesItsWindowFullScreen) {
  ASSERT_NO_FATAL_FAILURE(Create(SDL_WINDOW_VULKAN, false));
  EXPECT_TRUE(SDL_GetWindowFlags(static_cast<SDL_Window*>(window_->SdlWindow())) & SDL_WINDOW_FULLSCREEN);
  // The 64 x 48 back buffer is stretched over whatever the screen is.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(chain_->Present(1, 0), kOk) << "frame " << i;
}

// A triangle over the whole target, made from the vertex index alone.
const char* kFullScreenSource = R"(
cbuffer constants { float4 v4Colour; };
float4 vs_main(uint id : SV_VertexID) : SV_POSITION { return float4(float2(id & 2, (id << 1) & 2) * 2 - 1, 0.5, 1); }
float4 ps_main(float4 p : SV_POSITION) : SV_TARGET { return v4Colour; }
)";

// Present submits the context's commands: the next frame starts a new command
// buffer, into which the same draw must bind its pipeline, constants and
// target again although none of them changed.
TEST_F(SwapChainTest, ADrawAfterAPresentBindsItsUnchangedStateAgain) {
  ASSERT_NO_FATAL_FAILURE(Create(SDL_WINDOW_VULKAN));
  RefPtr<RenderTargetView> rtv;
  ASSERT_EQ(device_->CreateRenderTargetView(back_.get(), nullptr, rtv.Put()), kOk);
  RefPtr<VertexShader> vs;
  RefPtr<PixelShader> ps;
  ASSERT_NO_FATAL_FAILURE(MakeGraphics(device_.get(), kFullScreenSource, &vs, &ps));
  RefPtr<Buffer> constants = MakeDynamicConstants(device_.get(), 16);
  ASSERT_TRUE(constants);
  MappedSubresource mapped;
  ASSERT_EQ(context_->Map(constants.get(), 0, MapType::WriteDiscard, 0, &mapped), kOk);
  const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
  std::memcpy(mapped.pData, colour, sizeof colour);
  context_->Unmap(constants.get(), 0);

  RenderTargetView* target = rtv.get();
  Buffer* cb = constants.get();
  context_->OMSetRenderTargets(1, &target, nullptr);
  Viewport vp;
  vp.Width = 64;
  vp.Height = 48;
  context_->RSSetViewports(1, &vp);
  context_->VSSetShader(vs.get());
  context_->PSSetShader(ps.get());
  context_->PSSetConstantBuffers(0, 1, &cb);
  context_->IASetPrimitiveTopology(kTopologyTriangleList);
  const float black[4] = {0, 0, 0, 1};
  for (int frame = 0; frame < 2; ++frame) {
    context_->ClearRenderTargetView(rtv.get(), black);
    context_->Draw(3, 0);
    if (frame == 0) {
      ASSERT_EQ(chain_->Present(0, 0), kOk);
    }
  }
  std::vector<uint8_t> bytes;
  ASSERT_EQ(context_->ReadBack(back_.get(), &bytes), kOk);
  const size_t centre = (24 * 64 + 32) * 4;
  EXPECT_NEAR(bytes[centre + 0], 51, 1);
  EXPECT_NEAR(bytes[centre + 1], 102, 1);
  EXPECT_NEAR(bytes[centre + 2], 153, 1);
  EXPECT_EQ(SkippedWork(context_.get()), std::vector<std::string>{});
}

TEST_F(SwapChainTest, AWindowWithoutASurfaceStillGivesADeviceButPresentFails) {
  ASSERT_NO_FATAL_FAILURE(Create(0));  // not made for Vulkan: no surface can be had
  EXPECT_EQ(chain_->Present(1, 0), kFail);
  EXPECT_EQ(chain_->Present(0, 0), kFail);
  EXPECT_NE(chain_->GetBuffer(1, back_.Put()), kOk);
}

}  // namespace
}  // namespace gpu::testing

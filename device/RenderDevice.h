// The one object that owns the mirror window, the GPU device, its immediate
// context, the mirror's swap chain and the view of its back buffer. Every GPU
// object of the program is made on GetDevice() and every command goes through
// GetContext().
//
// PumpMessages clears the mirror window and Present shows it, once per frame;
// in between a headset session may show its eye images there. Esc and
// closing the window set QuitRequested().
#pragma once

#include <cstdint>
#include <memory>

#include "device/FrameQueueCounts.h"
#include "device/MirrorView.h"
#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"
#include "render/GpuSource.h"

namespace platform {
class Window;
enum class WindowEvent;
}  // namespace platform

namespace device {

// How the mirror window and its swap chain are shown.
enum class WindowMode : int32_t {
  // A captioned window without buttons, cursor shown, windowed swap chain.
  Captioned = 0,
  // Borderless, cursor hidden, full-screen swap chain.
  FullScreen = 1,
  // Borderless, cursor hidden, the window over the whole screen while the
  // back buffer stays width x height.
  ScreenCovering = 2,
};

// What the entry point asks of the mirror window and its swap chain.
struct DisplaySettings {
  uint32_t width = 0;   // client and back-buffer width
  uint32_t height = 0;  // client and back-buffer height
  WindowMode windowMode = WindowMode::Captioned;
  // Take the back buffer's description from the display's mode list.
  bool useDisplayMode = false;
  // Present waits for the vertical blank. A program whose frames the headset
  // paces turns it off, so that the mirror never holds a headset frame back.
  bool vsync = true;
  // What the mirror window shows of the eye images a session hands it.
  MirrorView mirror = MirrorView::Black;
  // A headset runtime that makes the GPU's Vulkan instance and device itself;
  // null: the GPU layer makes its own.
  gpu::VulkanCreator* vulkanCreator = nullptr;
};

class RenderDevice final : public render::GpuSource {
 public:
  RenderDevice();
  ~RenderDevice();
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  // Window, then device and swap chain on it. False when either failed; call
  // Destroy afterwards in any case.
  bool Create(const DisplaySettings& settings);
  // A device and context without window or swap chain, for tests and offline
  // tools, made by `creator` where a headset runtime makes the GPU's Vulkan
  // instance and device. PumpMessages and Present then only touch what exists.
  bool CreateHeadless(gpu::VulkanCreator* creator = nullptr);

  // Takes at most one pending window event (never waits), then clears the
  // back buffer to `colour`, or to opaque black when null.
  void PumpMessages(const float* colour = nullptr);
  // Back buffer as the single render target, with `depth` or none, and a
  // viewport over width x height.
  void SetBackBufferTarget(gpu::DepthStencilView* depth);
  // Shows the back buffer, waiting for the vertical blank while vsync is set.
  void Present();
  // One eye's finished picture (width x height) into the mirror's back
  // buffer, where the mirror view shows that eye: one scaled copy, recorded
  // with the frame's work, no wait. Called before the picture goes back to
  // its runtime.
  void ShowEyeOnMirror(int eye, gpu::Texture2D* picture, uint32_t width, uint32_t height);
  // Releases the GPU objects, then the window. Safe after a failed Create and
  // when called twice.
  void Destroy();

  gpu::Device* GetDevice() override { return device_; }
  gpu::DeviceContext* GetContext() override { return context_; }
  bool QuitRequested() const { return quitRequested_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  platform::Window* GetWindow() { return window_.get(); }
  gpu::SwapChain* GetSwapChain() { return swapChain_; }

  // The window's event handling, reached through the one device that owns a
  // window. Public so the window behaviour can be tested without a display.
  static void WindowProc(platform::WindowEvent event);

  // First mode in `modes` of the settings' size, copied whole into *mode;
  // false and *mode untouched when none matches.
  static bool FindDisplayMode(gpu::Format format, const DisplaySettings& settings, gpu::ModeDesc* mode);

 private:
  std::unique_ptr<platform::Window> CreateMainWindow(const DisplaySettings& settings);
  bool CreateDevice(const DisplaySettings& settings, platform::Window* window);
  void ReleaseGpuObjects();

  bool vsync_ = true;
  MirrorView mirror_ = MirrorView::Black;
  gpu::RefPtr<gpu::Texture2D> backBuffer_;
  // VELL_GPU_COUNTS=1: the queue's work per steady frame, printed as the device goes.
  bool countQueue_ = false;
  FrameQueueCounts queueCounts_;
  std::unique_ptr<platform::Window> window_;
  bool quitRequested_ = false;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  gpu::SwapChain* swapChain_ = nullptr;
  gpu::Device* device_ = nullptr;
  gpu::DeviceContext* context_ = nullptr;
  gpu::RenderTargetView* backBufferView_ = nullptr;
};

}  // namespace device

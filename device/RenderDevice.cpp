/*
 * Creates the window, then the device and swap chain on it, and tears them down with the GPU
 * objects first. In a frame, PumpMessages handles one event and clears the back buffer,
 * ShowEyeOnMirror may copy eye pictures into it, and Present shows it. Window events carry no
 * device pointer, so the static WindowProc finds its device through g_windowOwner, which
 * CreateMainWindow sets and Destroy clears. A headless device has no window, swap chain or back
 * buffer, so the frame methods test each pointer before using it.
 */
#include "device/RenderDevice.h"

#include <string>
#include <vector>

#include "device/MainWindowPlacement.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "render/TargetBinding.h"
#include "gpu/RefPtr.h"
#include "gpu/ReleaseIfPresent.h"
#include "platform/window/Window.h"

namespace device {

namespace {

constexpr const char* kWindowTitle = "tarnvik - now on directx 11!";

// The program has exactly one mirror window; its events reach the device that
// owns it through this pointer.
RenderDevice* g_windowOwner = nullptr;

}  // namespace

// The setting is read once here, so a change to VELL_GPU_COUNTS during the run has no effect on
// this device.
RenderDevice::RenderDevice() : countQueue_(platform::Settings().Flag("VELL_GPU_COUNTS", false)) {}

RenderDevice::~RenderDevice() { Destroy(); }

bool RenderDevice::Create(const DisplaySettings& settings) {
  width_ = settings.width;
  height_ = settings.height;
  window_ = CreateMainWindow(settings);
  // width_ and height_ are already set at this point, because CreateDevice ends by binding the
  // back buffer with a viewport of that size.
  if (!window_) return false;
  return CreateDevice(settings, window_.get());
}

// Passing null for the description and the swap chain leaves swapChain_, backBuffer_ and
// backBufferView_ empty. Success needs both a device and a context, not just a good result code.
bool RenderDevice::CreateHeadless(gpu::VulkanCreator* creator) {
  return gpu::Succeeded(gpu::CreateDeviceAndSwapChain(nullptr, nullptr, &device_, &context_, creator)) && device_ &&
         context_;
}

std::unique_ptr<platform::Window> RenderDevice::CreateMainWindow(const DisplaySettings& settings) {
  std::string error;
  uint32_t screenWidth = 0, screenHeight = 0;
  if (!platform::VideoAvailable(&error) || !platform::ScreenSize(&screenWidth, &screenHeight)) return nullptr;
  MainWindowPlacement place = PlaceMainWindow(settings, screenWidth, screenHeight);
  platform::WindowDesc desc;
  desc.title = kWindowTitle;
  desc.x = place.x;
  desc.y = place.y;
  desc.width = place.width;
  desc.height = place.height;
  desc.style = place.style;
  desc.hideCursor = place.hideCursor;
  // Set before the window exists so the first events already find us.
  g_windowOwner = this;
  std::unique_ptr<platform::Window> made = platform::CreateWindow(desc, &error);
  // A failed creation must not leave later events pointing at this object. The comparison spares
  // another device that has become the owner in the meantime.
  if (!made && g_windowOwner == this) g_windowOwner = nullptr;
  return made;
}

bool RenderDevice::CreateDevice(const DisplaySettings& settings, platform::Window* target) {
  vsync_ = settings.vsync;
  mirror_ = settings.mirror;
  gpu::SwapChainDesc desc;
  desc.BufferDesc.Width = settings.width;
  desc.BufferDesc.Height = settings.height;
  desc.BufferDesc.RefreshRate = {0, 0};
  desc.BufferDesc.Format = gpu::kFormatR8G8B8A8Unorm;
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = 0x20;
  desc.BufferCount = 1;
  desc.OutputWindow = target->Native();
  // Only FullScreen asks for a full-screen swap chain; ScreenCovering stays windowed and gets its
  // look from the window's size and style alone.
  desc.Windowed = settings.windowMode != WindowMode::FullScreen;
  desc.SwapEffect = 0;
  desc.Flags = 0;
  if (settings.useDisplayMode) {
    // Taking a display mode turns vsync on, whatever settings.vsync says.
    vsync_ = true;
    // The result can be ignored: when no mode matches, the description keeps the size, format and
    // 0/0 refresh rate filled in above.
    FindDisplayMode(gpu::kFormatR8G8B8A8Unorm, settings, &desc.BufferDesc);
  }
  if (settings.windowMode == WindowMode::FullScreen) target->SetFullscreen(true);

  if (gpu::CreateDeviceAndSwapChain(&desc, &swapChain_, &device_, &context_, settings.vulkanCreator) != gpu::kOk)
    return false;

  // The view is made only when the swap chain hands over a back buffer. Otherwise backBufferView_
  // stays null and PumpMessages skips its clear.
  if (swapChain_ && gpu::Succeeded(swapChain_->GetBuffer(0, backBuffer_.Put())) && backBuffer_) {
    device_->CreateRenderTargetView(backBuffer_.get(), nullptr, &backBufferView_);
  }
  SetBackBufferTarget(nullptr);
  return true;
}

bool RenderDevice::FindDisplayMode(gpu::Format format, const DisplaySettings& settings, gpu::ModeDesc* mode) {
  std::vector<gpu::ModeDesc> modes;
  for (const platform::DisplayMode& m : platform::DisplayModes()) {
    gpu::ModeDesc d;
    d.Width = m.width;
    d.Height = m.height;
    // A rate of 60 becomes 60/1, and an unknown rate of 0 becomes 0/0, the same value CreateDevice
    // starts with.
    d.RefreshRate = {m.refreshHz, m.refreshHz > 0 ? 1u : 0u};
    d.Format = format;
    modes.push_back(d);
  }
  return PickDisplayMode(modes, settings.width, settings.height, mode);
}

void RenderDevice::WindowProc(platform::WindowEvent event) {
  RenderDevice* owner = g_windowOwner;
  // With no owner the event is dropped, which is the case before a window is made and after its
  // device is destroyed.
  if (!owner) return;
  switch (event) {
    case platform::WindowEvent::Close:
      // Closing only raises a flag. The main loop has to ask QuitRequested and call Destroy
      // itself, so nothing is released in the middle of a frame.
      owner->quitRequested_ = true;
      // The window leaves the screen now; the native window itself goes in
      // Destroy, after the swap chain presenting into it has been released.
      if (owner->window_) owner->window_->Hide();
      break;
    case platform::WindowEvent::KeyEscape:
      owner->quitRequested_ = true;
      break;
    default:
      break;
  }
}

void RenderDevice::PumpMessages(const float* colour) {
  // At most one event is taken per call, so a burst of events is spread over several frames. The
  // event goes to the device in g_windowOwner, not necessarily to this one.
  if (window_) WindowProc(window_->PumpOne());
  static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (context_ && backBufferView_) context_->ClearRenderTargetView(backBufferView_, colour ? colour : kBlack);
}

void RenderDevice::SetBackBufferTarget(gpu::DepthStencilView* depth) {
  render::BindWholeTarget(context_, backBufferView_, depth, width_, height_);
}

void RenderDevice::Present() {
  if (swapChain_) swapChain_->Present(vsync_ ? 1 : 0, 0);
  // The totals are taken after the swap chain's Present, so whatever that call submits counts
  // towards the frame it ends.
  if (countQueue_ && device_) queueCounts_.EndFrame(gpu::GetQueueCounts(device_));
}

void RenderDevice::ShowEyeOnMirror(int eye, gpu::Texture2D* picture, uint32_t width, uint32_t height) {
  gpu::Rect rect;
  // MirrorRect comes last in the chain, and rect is only used once it has returned true. It
  // returns false for an eye the view does not show, so callers can pass both eyes in every mode.
  if (!context_ || !backBuffer_ || !picture || !MirrorRect(mirror_, eye, width, height, width_, height_, &rect)) return;
  context_->BlitScaled(backBuffer_.get(), rect, picture);
}

void RenderDevice::ReleaseGpuObjects() {
  // The view goes before the back buffer it was made on.
  ReleaseIfPresent(backBufferView_);
  backBuffer_.Reset();
  ReleaseIfPresent(context_);
  ReleaseIfPresent(device_);
  ReleaseIfPresent(swapChain_);
}

void RenderDevice::Destroy() {
  // The summary has to come before ReleaseGpuObjects, since the condition needs the device to be
  // still held.
  if (countQueue_ && device_) platform::Log("gpu", platform::LogLevel::Note, "%s", queueCounts_.Summary().c_str());
  ReleaseGpuObjects();
  window_.reset();  // the native window goes with it
  if (g_windowOwner == this) g_windowOwner = nullptr;
}

}  // namespace device

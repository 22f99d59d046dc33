#include "device/RenderDevice.h"

#include <string>

#include "device/MainWindowPlacement.h"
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

RenderDevice::~RenderDevice() { Destroy(); }

bool RenderDevice::Create(const DisplaySettings& settings) {
  width = settings.width;
  height = settings.height;
  platform::Window* created = CreateMainWindow(settings);
  if (!created) return false;
  window = created;
  return CreateDevice(settings, window);
}

bool RenderDevice::CreateHeadless() {
  return gpu::Succeeded(gpu::CreateDevice(&device, &context)) && device && context;
}

platform::Window* RenderDevice::CreateMainWindow(const DisplaySettings& settings) {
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
  platform::Window* made = platform::CreateWindow(desc, &error);
  if (!made && g_windowOwner == this) g_windowOwner = nullptr;
  return made;
}

bool RenderDevice::CreateDevice(const DisplaySettings& settings, platform::Window* target) {
  gpu::SwapChainDesc desc;
  desc.BufferDesc.Width = settings.width;
  desc.BufferDesc.Height = settings.height;
  desc.BufferDesc.RefreshRate = {0, 0};
  desc.BufferDesc.Format = gpu::kFormatR8G8B8A8Unorm;
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = 0x20;
  desc.BufferCount = 1;
  desc.OutputWindow = target->Native();
  desc.Windowed = settings.windowMode != 1;
  desc.SwapEffect = 0;
  desc.Flags = 0;
  if (settings.useDisplayMode) {
    vsync = true;
    FindDisplayMode(gpu::kFormatR8G8B8A8Unorm, settings, &desc.BufferDesc);
  }
  if (settings.windowMode == 1) target->SetFullscreen(true);

  if (gpu::CreateDeviceAndSwapChain(&desc, &swapChain, &device, &context, settings.vulkanCreator) != gpu::kOk) return false;

  gpu::RefPtr<gpu::Texture2D> backBuffer;
  if (swapChain && gpu::Succeeded(swapChain->GetBuffer(0, backBuffer.Put())) && backBuffer) {
    device->CreateRenderTargetView(backBuffer.get(), nullptr, &backBufferView);
  }
  SetBackBufferTarget(nullptr);
  return true;
}

bool RenderDevice::FindDisplayMode(gpu::Format format, const DisplaySettings& settings, gpu::ModeDesc* mode) {
  return PickDisplayMode(platform::DisplayModes(format), settings.width, settings.height, mode);
}

void RenderDevice::WindowProc(platform::WindowEvent event) {
  RenderDevice* owner = g_windowOwner;
  if (!owner) return;
  switch (event) {
    case platform::WindowEvent::Close:
      owner->quitRequested = true;
      // The window leaves the screen now; the native window itself goes in
      // Destroy, after the swap chain presenting into it has been released.
      if (owner->window) owner->window->Hide();
      break;
    case platform::WindowEvent::KeyEscape:
      owner->quitRequested = true;
      break;
    default:
      break;
  }
}

void RenderDevice::PumpMessages(const float* colour) {
  if (window) WindowProc(window->PumpOne());
  static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (context && backBufferView) context->ClearRenderTargetView(backBufferView, colour ? colour : kBlack);
}

void RenderDevice::SetBackBufferTarget(gpu::DepthStencilView* depth) {
  render::BindWholeTarget(context, backBufferView, depth, width, height);
}

void RenderDevice::Present() {
  if (swapChain) swapChain->Present(vsync ? 1 : 0, 0);
}

void RenderDevice::ReleaseGpuObjects() {
  ReleaseIfPresent(backBufferView);
  ReleaseIfPresent(context);
  ReleaseIfPresent(device);
  ReleaseIfPresent(swapChain);
}

void RenderDevice::Destroy() {
  ReleaseGpuObjects();
  if (window) {
    window->Destroy();
    delete window;
    window = nullptr;
  }
  if (g_windowOwner == this) g_windowOwner = nullptr;
}

}  // namespace device

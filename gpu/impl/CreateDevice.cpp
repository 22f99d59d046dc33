// CreateDeviceAndSwapChain: the one way in to the layer.
#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <string>
#include <vector>

#include "gpu/impl/DeviceImpl.h"
#include "gpu/impl/Diagnostics.h"
#include "gpu/Gpu.h"
#include "gpu/impl/SwapChainImpl.h"

namespace gpu {

Result CreateDeviceAndSwapChain(const SwapChainDesc* desc, SwapChain** swapChain, Device** device,
                                DeviceContext** context, VulkanCreator* creator) {
  // All three outputs are cleared before the first check, so a caller who ignores the result still
  // finds nulls after a refusal.
  if (swapChain) *swapChain = nullptr;
  if (device) *device = nullptr;
  if (context) *context = nullptr;
  if (!device) return diag::RefuseDevice(Refusal::NoDeviceOutPointer);
  // A null desc asks for a device without a swap chain, and then swapChain may be null too.
  if (desc && !swapChain) return diag::RefuseDevice(Refusal::NoSwapChainOutPointer);
  SDL_Window* window = nullptr;
  if (desc) {
    if (!desc->OutputWindow || !(window = static_cast<SDL_Window*>(desc->OutputWindow->SdlWindow())))
      return diag::RefuseDevice(Refusal::NoOutputWindow);
  }

  CoreOptions options;
  options.creator = creator;
  bool surfaceExtensions = false;
  if (window) {
    unsigned n = 0;
    // The first call only asks for the count; the second fills the resized list.
    if (SDL_Vulkan_GetInstanceExtensions(window, &n, nullptr)) {
      options.instanceExtensions.resize(n);
      surfaceExtensions = SDL_Vulkan_GetInstanceExtensions(window, &n, options.instanceExtensions.data());
      // The second call may write fewer names than were counted, and after a failure the list must
      // not keep null names, so it is cut to what was filled.
      options.instanceExtensions.resize(surfaceExtensions ? n : 0);
    }
    if (!surfaceExtensions)
      diag::Report(std::string("the window cannot take a Vulkan surface (was it made with SDL_WINDOW_VULKAN?): ") +
                   SDL_GetError());
    options.presentation = surfaceExtensions;
  }
  std::string error;
  std::shared_ptr<VulkanCore> core = VulkanCore::Create(options, &error);
  if (!core && surfaceExtensions) {
    // No device can present: still give the demo a device, with a swap chain that reports failure.
    diag::Report(error + "; trying without presentation");
    // Resetting the options drops the window's extensions and the presentation flag together, so
    // the creator has to be set again.
    options = {};
    options.creator = creator;
    // With this off, the surface below stays VK_NULL_HANDLE and the chain is still built.
    surfaceExtensions = false;
    core = VulkanCore::Create(options, &error);
  }
  if (!core) {
    diag::Report(error);
    return diag::RefuseDevice(Refusal::NoVulkanDevice);
  }
  auto* ctx = new ImmediateContext(core);
  RefPtr<ImmediateContext> contextRef = RefPtr<ImmediateContext>::Adopt(ctx);
  if (!ctx->Init()) {
    diag::Report("cannot create the immediate context's command buffer");
    return diag::RefuseDevice(Refusal::NoCommandBuffer);
  }
  RefPtr<DeviceImpl> dev = RefPtr<DeviceImpl>::Adopt(new DeviceImpl(core, contextRef));

  if (desc) {
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (surfaceExtensions && !SDL_Vulkan_CreateSurface(window, core->instance, &surface)) {
      diag::Report(std::string("cannot make a presentation surface: ") + SDL_GetError());
      surface = VK_NULL_HANDLE;
    }
    RefPtr<SwapChainImpl> chain = RefPtr<SwapChainImpl>::Adopt(new SwapChainImpl(dev, window, surface));
    Result r = chain->Init(*desc);
    // Nothing has been handed out yet, so returning here lets the RefPtrs drop the chain, device
    // and context.
    if (!Succeeded(r)) return r;
    // The local RefPtr gives up its reference at the end of the scope; this one belongs to the
    // caller.
    chain->AddRef();
    *swapChain = chain.get();
  }
  dev->AddRef();
  *device = dev.get();
  if (context) dev->GetImmediateContext(context);
  return kOk;
}

}  // namespace gpu

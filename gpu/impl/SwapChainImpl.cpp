#include "gpu/impl/SwapChainImpl.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <algorithm>
#include <thread>

#include "gpu/impl/Diagnostics.h"

namespace gpu {

SwapChainImpl::SwapChainImpl(RefPtr<DeviceImpl> device, void* sdlWindow, VkSurfaceKHR surface)
    : device_(std::move(device)), core_(device_->core()), window_(sdlWindow), surface_(surface) {}

SwapChainImpl::~SwapChainImpl() {
  device_->recorder().Submit();
  vkDeviceWaitIdle(core_->device);
  DestroySwapchain();
  for (VkSemaphore s : acquired_)
    if (s) vkDestroySemaphore(core_->device, s, nullptr);
  if (surface_) vkDestroySurfaceKHR(core_->instance, surface_, nullptr);
}

Result SwapChainImpl::Init(const SwapChainDesc& desc) {
  auto* window = static_cast<SDL_Window*>(window_);
  Texture2DDesc td;
  td.Width = desc.BufferDesc.Width;
  td.Height = desc.BufferDesc.Height;
  if ((td.Width == 0 || td.Height == 0) && window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    td.Width = td.Width ? td.Width : static_cast<uint32_t>(std::max(w, 1));
    td.Height = td.Height ? td.Height : static_cast<uint32_t>(std::max(h, 1));
  }
  td.Format = kFormatR8G8B8A8Unorm;
  td.BindFlags = kBindRenderTarget | kBindShaderResource;
  // Presented by a blit out of it; a mirror window's picture is blitted in.
  td.MiscFlags = kMiscCopySource | kMiscCopyDestination;
  Result r = device_->MakeTexture("CreateDeviceAndSwapChain", td, nullptr, backBuffer_.Put());
  if (!Succeeded(r)) return r;
  // A window the window layer already made full-screen keeps its own mode.
  if (window && !desc.Windowed && !(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN))
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  VkSemaphoreCreateInfo sci{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  for (VkSemaphore& s : acquired_)
    if (vkCreateSemaphore(core_->device, &sci, nullptr, &s) != VK_SUCCESS) s = VK_NULL_HANDLE;
  return kOk;
}

Result SwapChainImpl::GetBuffer(uint32_t index, Texture2D** out) {
  constexpr const char* kCall = "GetBuffer";
  if (Refusal why = diag::BeginCreation(out != nullptr); why != Refusal::None) return diag::Refuse(kCall, why);
  *out = nullptr;
  if (index != 0) return diag::Refuse(kCall, Refusal::BufferIndex);
  if (!backBuffer_) return diag::Refuse(kCall, Refusal::NoBackBuffer);
  backBuffer_->AddRef();
  *out = backBuffer_.get();
  return kOk;
}

void SwapChainImpl::DestroySwapchain() {
  for (VkSemaphore s : rendered_) vkDestroySemaphore(core_->device, s, nullptr);
  rendered_.clear();
  images_.clear();
  if (swapchain_) vkDestroySwapchainKHR(core_->device, swapchain_, nullptr);
  swapchain_ = VK_NULL_HANDLE;
}

bool SwapChainImpl::CreateSwapchain(uint32_t syncInterval) {
  vkDeviceWaitIdle(core_->device);
  DestroySwapchain();
  VkBool32 supported = VK_FALSE;
  vkGetPhysicalDeviceSurfaceSupportKHR(core_->physical, core_->queueFamily, surface_, &supported);
  VkSurfaceCapabilitiesKHR caps;
  if (!supported || vkGetPhysicalDeviceSurfaceCapabilitiesKHR(core_->physical, surface_, &caps) != VK_SUCCESS)
    return false;
  if (!(caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT)) return false;
  uint32_t n = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(core_->physical, surface_, &n, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(n);
  vkGetPhysicalDeviceSurfaceFormatsKHR(core_->physical, surface_, &n, formats.data());
  if (formats.empty()) return false;
  // UNORM keeps the back buffer's bytes as they are, as a Direct3D UNORM back buffer does.
  VkSurfaceFormatKHR chosen = formats[0];
  for (const auto& f : formats)
    if (f.format == VK_FORMAT_B8G8R8A8_UNORM || f.format == VK_FORMAT_R8G8B8A8_UNORM) {
      chosen = f;
      break;
    }
  if (!core_->FormatSupports(chosen.format, VK_FORMAT_FEATURE_BLIT_DST_BIT)) return false;
  extent_ = caps.currentExtent;
  if (extent_.width == UINT32_MAX) {
    int w = 0, h = 0;
    SDL_Vulkan_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    extent_ = {std::clamp<uint32_t>(w, caps.minImageExtent.width, caps.maxImageExtent.width),
               std::clamp<uint32_t>(h, caps.minImageExtent.height, caps.maxImageExtent.height)};
  }
  if (extent_.width == 0 || extent_.height == 0) return false;  // minimised
  VkSwapchainCreateInfoKHR ci{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
  ci.surface = surface_;
  ci.minImageCount = std::max(2u, caps.minImageCount);
  if (caps.maxImageCount) ci.minImageCount = std::min(ci.minImageCount, caps.maxImageCount);
  ci.imageFormat = chosen.format;
  ci.imageColorSpace = chosen.colorSpace;
  ci.imageExtent = extent_;
  ci.imageArrayLayers = 1;
  ci.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  ci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  ci.preTransform = caps.currentTransform;
  ci.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  for (VkCompositeAlphaFlagBitsKHR a :
       {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR,
        VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR})
    if (caps.supportedCompositeAlpha & a) {
      ci.compositeAlpha = a;
      break;
    }
  // FIFO is always there and waits for the vertical blank; a present that
  // must not wait takes a mode that replaces or tears instead, where the
  // surface has one.
  ci.presentMode = VK_PRESENT_MODE_FIFO_KHR;
  if (syncInterval == 0) {
    uint32_t modeCount = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(core_->physical, surface_, &modeCount, nullptr);
    std::vector<VkPresentModeKHR> modes(modeCount);
    vkGetPhysicalDeviceSurfacePresentModesKHR(core_->physical, surface_, &modeCount, modes.data());
    modes.resize(modeCount);
    for (VkPresentModeKHR preferred : {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR}) {
      if (std::find(modes.begin(), modes.end(), preferred) != modes.end()) {
        ci.presentMode = preferred;
        break;
      }
    }
  }
  madeForInterval_ = syncInterval == 0 ? 0 : 1;
  ci.clipped = VK_TRUE;
  if (vkCreateSwapchainKHR(core_->device, &ci, nullptr, &swapchain_) != VK_SUCCESS) {
    swapchain_ = VK_NULL_HANDLE;
    return false;
  }
  vkGetSwapchainImagesKHR(core_->device, swapchain_, &n, nullptr);
  images_.resize(n);
  vkGetSwapchainImagesKHR(core_->device, swapchain_, &n, images_.data());
  VkSemaphoreCreateInfo sci{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  rendered_.assign(n, VK_NULL_HANDLE);
  for (auto& s : rendered_)
    if (vkCreateSemaphore(core_->device, &sci, nullptr, &s) != VK_SUCCESS) return false;
  needsRecreate_ = false;
  return true;
}

Result SwapChainImpl::Present(uint32_t syncInterval, uint32_t) {
  CommandRecorder& recorder = device_->recorder();
  // The frame's own work goes first and waits for nothing: only the blit
  // below needs the window's image.
  recorder.Submit();
  const uint32_t slot = core_->timeline.frameSlot();
  auto fail = [&](const char* why) {
    // The frame's work still runs; only showing it failed.
    if (!reportedFailure_) diag::Report(std::string("present failed: ") + why);
    reportedFailure_ = true;
    core_->timeline.EndFrame();
    Pace(syncInterval);
    return kFail;
  };
  if (!surface_ || !acquired_[slot]) return fail("the window has no presentation surface");
  if (core_->lost) return fail("the GPU is lost");
  // A chain made for the other kind of present is made anew.
  if (swapchain_ && (syncInterval == 0 ? 0u : 1u) != madeForInterval_) needsRecreate_ = true;
  if (needsRecreate_ && !CreateSwapchain(syncInterval)) {
    needsRecreate_ = true;
    return fail("the window's swap chain cannot be made (minimised or lost)");
  }
  // A present that must not wait takes an image only if one is free now.
  const uint64_t timeout = syncInterval == 0 ? 0 : 1000000000ull;
  uint32_t index = 0;
  VkSemaphore acquired = acquired_[slot];
  VkResult r = vkAcquireNextImageKHR(core_->device, swapchain_, timeout, acquired, VK_NULL_HANDLE, &index);
  if (r == VK_ERROR_OUT_OF_DATE_KHR) {
    if (!CreateSwapchain(syncInterval)) return fail("the window's swap chain cannot be remade");
    r = vkAcquireNextImageKHR(core_->device, swapchain_, timeout, acquired, VK_NULL_HANDLE, &index);
  }
  if (syncInterval == 0 && (r == VK_NOT_READY || r == VK_TIMEOUT)) {
    // No image is free: this frame is not shown; its work was submitted above.
    core_->timeline.EndFrame();
    Pace(syncInterval);
    return kOk;
  }
  if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
    needsRecreate_ = true;
    return fail("no image could be acquired");
  }
  VkCommandBuffer cb = recorder.OutsideRendering();
  recorder.UseTexture(backBuffer_.get(), ImageUse::CopySource);
  // The acquired image's old contents go; the blit waits for the acquire
  // semaphore at its own stage, and the barrier chains with that wait.
  ImageState image{VK_IMAGE_LAYOUT_UNDEFINED, VK_PIPELINE_STAGE_2_BLIT_BIT, VK_ACCESS_2_NONE, false};
  recorder.TransitionImage(images_[index], VK_IMAGE_ASPECT_COLOR_BIT, image, StateFor(ImageUse::CopyDestination));
  recorder.FlushBarriers();
  VkImageBlit blit{};
  blit.srcSubresource = blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  blit.srcOffsets[1] = {static_cast<int32_t>(backBuffer_->desc().Width),
                        static_cast<int32_t>(backBuffer_->desc().Height), 1};
  blit.dstOffsets[1] = {static_cast<int32_t>(extent_.width), static_cast<int32_t>(extent_.height), 1};
  vkCmdBlitImage(cb, backBuffer_->image(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, images_[index],
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
  recorder.TransitionImage(images_[index], VK_IMAGE_ASPECT_COLOR_BIT, image, StateFor(ImageUse::Present));
  recorder.FlushBarriers();
  // The image is first written by the blit: the acquire is waited for there.
  if (!recorder.Submit(acquired, VK_PIPELINE_STAGE_2_BLIT_BIT, rendered_[index])) return fail("the GPU is lost");
  VkPresentInfoKHR pi{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
  pi.waitSemaphoreCount = 1;
  pi.pWaitSemaphores = &rendered_[index];
  pi.swapchainCount = 1;
  pi.pSwapchains = &swapchain_;
  pi.pImageIndices = &index;
  r = vkQueuePresentKHR(core_->queue, &pi);
  if (r == VK_SUBOPTIMAL_KHR || r == VK_ERROR_OUT_OF_DATE_KHR) needsRecreate_ = true;
  if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR) {
    needsRecreate_ = true;
    return fail("the presentation engine refused the image");
  }
  // Check the window's size each frame so a resized window gets a matching chain.
  int w = 0, h = 0;
  SDL_Vulkan_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  if (static_cast<uint32_t>(w) != extent_.width || static_cast<uint32_t>(h) != extent_.height) needsRecreate_ = true;
  core_->timeline.EndFrame();
  Pace(syncInterval);
  return kOk;
}

// FIFO presentation waits for the vertical blank on a real display, but not
// under a virtual X server; a clock at the display's refresh rate keeps the
// frame rate the same in both.
void SwapChainImpl::Pace(uint32_t syncInterval) {
  using clock = std::chrono::steady_clock;
  if (syncInterval == 0) {
    lastPresent_ = clock::now();
    return;
  }
  int hz = 60;
  SDL_DisplayMode mode;
  const int display = window_ ? SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(window_)) : -1;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
  const auto period =
      std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(syncInterval / double(hz)));
  const auto due = lastPresent_ + period;
  const auto now = clock::now();
  if (now < due) {
    std::this_thread::sleep_until(due);
    lastPresent_ = due;
  } else {
    lastPresent_ = now;
  }
}

}  // namespace gpu

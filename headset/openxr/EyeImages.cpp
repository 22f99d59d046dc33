/*
 * Owns one eye's swapchain images and brings the frame's picture into them. Create settles whether
 * drawing goes straight into the runtime's image or into an own image copied over later, and
 * Target, Picture and Release follow that choice through desc_.path. A frame runs Acquire, drawing
 * into Target, CopyDepth if depth is taken, then Release. Depth is optional: losing it never stops
 * the colour picture.
 */
#include "headset/openxr/EyeImages.h"

#include "platform/Log.h"

namespace headset::openxr {

namespace {

// What the picture's values are stored as, unchanged.
constexpr VkFormat kStoredFormat = VK_FORMAT_R8G8B8A8_UNORM;

}  // namespace

XrResult EyeImages::Create(XrInstance instance, XrSession session, gpu::Device* device, const Desc& desc) {
  // Kept because CreateOwnImage reads the size from it, and the per-frame methods read the path.
  desc_ = desc;
  XrImageChain::Desc colour;
  colour.format = kEyeImageFormat;
  colour.width = desc.width;
  colour.height = desc.height;
  colour.layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  const VkFormat viewFormats[] = {static_cast<VkFormat>(kEyeImageFormat), kStoredFormat};
  XrVulkanSwapchainFormatListCreateInfoKHR list{XR_TYPE_VULKAN_SWAPCHAIN_FORMAT_LIST_CREATE_INFO_KHR};
  list.viewFormatCount = 2;
  list.viewFormats = viewFormats;
  if (desc.path == ColourPath::ViewOfImage) {
    // The mirror window's picture is blitted out of the image.
    colour.usage = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT |
                   XR_SWAPCHAIN_USAGE_MUTABLE_FORMAT_BIT | XR_SWAPCHAIN_USAGE_TRANSFER_SRC_BIT;
    // Points at locals of this function, which stay alive through the colour_.Create call below.
    colour.next = &list;
    // Typeless, so that the UNORM views made below are allowed on an image whose swapchain format
    // is sRGB.
    colour.textureFormat = gpu::kFormatR8G8B8A8Typeless;
  } else {
    // Copied into; the texture is the image's own format. A colour image is
    // handed out as an attachment, so it is made as one.
    colour.usage =
        XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT;
    colour.textureFormat = gpu::kFormatR8G8B8A8UnormSrgb;
  }
  // Later failures return without undoing the colour chain; Destroy releases it.
  if (const XrResult made = colour_.Create(instance, session, device, colour); XR_FAILED(made)) return made;
  if (desc.path == ColourPath::ViewOfImage) {
    gpu::RenderTargetViewDesc viewDesc;
    viewDesc.Format = gpu::kFormatR8G8B8A8Unorm;
    // The runtime decides which image a frame gets, so a view is made for each up front and Target
    // picks by the current index.
    for (uint32_t i = 0; i < colour_.Count(); ++i) {
      if (!gpu::Succeeded(device->CreateRenderTargetView(colour_.Texture(i), &viewDesc, views_[i].Put()))) {
        platform::Log("openxr", platform::LogLevel::Error, "cannot draw into the runtime's swapchain image %u", i);
        return XR_ERROR_RUNTIME_FAILURE;
      }
    }
  } else if (!CreateOwnImage(device)) {
    return XR_ERROR_RUNTIME_FAILURE;
  }

  if (desc.depthFormat == 0) return XR_SUCCESS;
  XrImageChain::Desc depth;
  depth.format = desc.depthFormat;
  depth.usage = XR_SWAPCHAIN_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT;
  depth.width = desc.width;
  depth.height = desc.height;
  depth.textureFormat = gpu::kFormatD24UnormS8Uint;
  depth.layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  // A failure here is not passed on: Create still returns XR_SUCCESS, and TakesDepth reports
  // false.
  depthWanted_ = XR_SUCCEEDED(depth_.Create(instance, session, device, depth));
  if (!depthWanted_) {
    platform::Log("openxr", platform::LogLevel::Note, "the eye's depth goes without; the runtime reprojects flat");
    depth_.Destroy();
  }
  return XR_SUCCESS;
}

bool EyeImages::CreateOwnImage(gpu::Device* device) {
  gpu::Texture2DDesc own;
  own.Width = desc_.width;
  own.Height = desc_.height;
  // UNORM stores the shader's value as it is: 0.5 becomes byte 128, and the copy keeps that byte.
  // An sRGB target would encode it again, to about 188.
  own.Format = gpu::kFormatR8G8B8A8Unorm;
  own.BindFlags = gpu::kBindRenderTarget | gpu::kBindShaderResource;
  own.MiscFlags = gpu::kMiscCopySource;  // copied into the runtime's image and blitted to the mirror
  if (!gpu::Succeeded(device->CreateTexture2D(&own, nullptr, own_.Put())) ||
      !gpu::Succeeded(device->CreateRenderTargetView(own_.get(), nullptr, ownView_.Put()))) {
    platform::Log("openxr", platform::LogLevel::Error, "cannot make the %ux%u image the eye is drawn into", desc_.width,
                  desc_.height);
    return false;
  }
  return true;
}

void EyeImages::DropTextures() {
  for (auto& view : views_) view.Reset();
  ownView_.Reset();
  own_.Reset();
  colour_.DropTextures();
  depth_.DropTextures();
}

void EyeImages::Destroy() {
  // Our views and textures refer to the swapchains' images, so they go first.
  DropTextures();
  colour_.Destroy();
  depth_.Destroy();
  depthWanted_ = false;
}

// Once a depth acquire fails, depthWanted_ stays false until Create runs again, so TakesDepth and
// DepthSwapchain report no depth for later frames too.
bool EyeImages::Acquire() {
  // Cleared at the start, so DepthCopied cannot report the previous frame's copy.
  depthCopied_ = false;
  if (!colour_.Acquire()) return false;
  // A frame whose depth cannot be had still shows its picture.
  if (depthWanted_ && !depth_.Acquire()) depthWanted_ = false;
  return true;
}

gpu::RenderTargetView* EyeImages::Target() const {
  if (!colour_.Acquired()) return nullptr;
  return desc_.path == ColourPath::ViewOfImage ? views_[colour_.CurrentIndex()].get() : ownView_.get();
}

gpu::Texture2D* EyeImages::Picture() const {
  if (!colour_.Acquired()) return nullptr;
  return desc_.path == ColourPath::ViewOfImage ? colour_.Current() : own_.get();
}

void EyeImages::CopyDepth(gpu::DeviceContext* context, gpu::Texture2D* sceneDepth) {
  gpu::Texture2D* target = depth_.Current();
  // Leaves depthCopied_ false when anything is missing, so the caller can tell that the depth
  // image holds nothing for this frame.
  if (!target || !sceneDepth || !context) return;
  context->CopyResource(target, sceneDepth);
  depthCopied_ = true;
}

void EyeImages::Release(gpu::DeviceContext* context) {
  // Recorded before colour_.Release, because the image may not be written once it is handed back.
  // On the ViewOfImage path the picture is already in place.
  if (desc_.path == ColourPath::CopyOfOwnImage && colour_.Current() && own_ && context)
    context->CopyResource(colour_.Current(), own_.get());
  depth_.Release(context);
  colour_.Release(context);
}

}  // namespace headset::openxr

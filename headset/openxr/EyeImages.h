// One eye's images in demo_openxr: the colour swapchain the eye's picture
// goes to and, where the runtime takes depth, a depth swapchain the scene's
// depth is copied into for the compositor's reprojection.
//
// The picture's bytes are stored as drawn into an sRGB swapchain, so that the
// runtime decodes them once, as demo_ovr's eye images are stored. Two ways
// get them there without a view the runtime's image was not made for:
//  - ViewOfImage: where the runtime has XR_KHR_vulkan_swapchain_format_list,
//    the swapchain is made mutable with both formats named, and the picture
//    is drawn straight into it through a UNORM view;
//  - CopyOfOwnImage: elsewhere the picture is drawn into an image of our own
//    (UNORM) and copied into the swapchain's image, a copy between formats of
//    one size that keeps the bytes.
#pragma once

#include <cstdint>

#include "headset/openxr/XrImageChain.h"
#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"

namespace headset::openxr {

// The eye swapchains' format: the runtime decodes the stored bytes as sRGB.
constexpr int64_t kEyeImageFormat = VK_FORMAT_R8G8B8A8_SRGB;

enum class ColourPath { ViewOfImage, CopyOfOwnImage };

class EyeImages {
 public:
  struct Desc {
    uint32_t width = 0;
    uint32_t height = 0;
    ColourPath path = ColourPath::CopyOfOwnImage;
    int64_t depthFormat = 0;  // the depth swapchain's format; 0: no depth
  };

  // A failure (said why) when the colour images cannot be had: the runtime's
  // result, or XR_ERROR_RUNTIME_FAILURE for one of ours. Depth images that
  // cannot be had leave the eye without depth, with a note.
  XrResult Create(XrInstance instance, XrSession session, gpu::Device* device, const Desc& desc);
  // Our textures and views (the GPU must be done with them).
  void DropTextures();
  void Destroy();

  // Acquires the colour image and, with depth, the depth image.
  bool Acquire();
  // Where the eye's picture is drawn: a view of our own image or of the
  // acquired one; null when nothing is acquired.
  gpu::RenderTargetView* Target() const;
  // The texture that holds the eye's finished picture (for a mirror), or null.
  gpu::Texture2D* Picture() const;
  // Records a copy of the scene's depth into the acquired depth image.
  void CopyDepth(gpu::DeviceContext* context, gpu::Texture2D* sceneDepth);
  // The picture into the swapchain's image where it was drawn apart, then
  // both images handed back and released.
  void Release(gpu::DeviceContext* context);

  bool Acquired() const { return colour_.Acquired(); }
  // The acquired depth image holds this frame's depth.
  bool DepthCopied() const { return depthCopied_; }
  // The runtime takes this eye's depth: CopyDepth copies it in each frame.
  bool TakesDepth() const { return depthWanted_; }
  XrSwapchain ColourSwapchain() const { return colour_.Handle(); }
  XrSwapchain DepthSwapchain() const { return depthWanted_ ? depth_.Handle() : XR_NULL_HANDLE; }

 private:
  bool CreateOwnImage(gpu::Device* device);

  Desc desc_;
  XrImageChain colour_;
  gpu::RefPtr<gpu::RenderTargetView> views_[XrImageChain::kMaxImages];  // ViewOfImage: one per image
  gpu::RefPtr<gpu::Texture2D> own_;                                     // CopyOfOwnImage
  gpu::RefPtr<gpu::RenderTargetView> ownView_;
  XrImageChain depth_;
  bool depthWanted_ = false;
  bool depthCopied_ = false;
};

}  // namespace headset::openxr

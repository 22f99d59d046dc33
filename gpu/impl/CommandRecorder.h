// The one Vulkan command buffer of a device: recording, dynamic rendering,
// each texture's layout with the barriers that change it, and submission.
// The immediate context records its commands here and the swap chain its
// blit, so both share one order of work and one set of layout facts.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "gpu/impl/Resources.h"
#include "gpu/impl/VulkanCore.h"

namespace gpu {

class CommandRecorder {
 public:
  explicit CommandRecorder(VulkanCore* core) : core_(core) {}
  ~CommandRecorder();
  CommandRecorder(const CommandRecorder&) = delete;
  CommandRecorder& operator=(const CommandRecorder&) = delete;
  bool Init();

  // The command buffer, recording from here on.
  VkCommandBuffer Commands();
  // The same, with any open rendering ended first (copies, dispatches, blits).
  VkCommandBuffer OutsideRendering();
  bool rendering() const { return rendering_; }
  void BeginRendering(const VkRenderingInfo& info);
  void EndRendering();
  // Begins and ends rendering at once: a clear through the attachments' load ops.
  void RenderOnce(const VkRenderingInfo& info);

  // True when using the texture in `layout` needs a barrier first.
  static bool NeedsBarrier(const TextureImpl* texture, VkImageLayout layout, bool write);
  // Moves the texture into `layout` (with a barrier when needed), queued until FlushBarriers.
  void UseTexture(TextureImpl* texture, VkImageLayout layout, bool write);
  // The same for an image whose layout its owner tracks (a presentation image).
  void TransitionImage(VkImage image, VkImageAspectFlags aspect, VkImageLayout from, VkImageLayout to);
  void FlushBarriers();

  // One recorded command, for the bound on a submission's size.
  void Recorded() { ++commandsRecorded_; }
  uint32_t commandsRecorded() const { return commandsRecorded_; }
  bool recording() const { return recording_; }

  // Submits what was recorded (also when nothing was, if semaphores are
  // given) and waits for it. False when the GPU has failed.
  bool Submit(VkSemaphore wait, VkSemaphore signal);
  // Runs after every submission: state that lived in the finished command
  // buffer (bound pipelines, upload memory) is let go there.
  void OnSubmitted(std::function<void()> done) { onSubmitted_ = std::move(done); }

 private:
  VulkanCore* core_;
  VkCommandPool pool_ = VK_NULL_HANDLE;
  VkCommandBuffer cmd_ = VK_NULL_HANDLE;
  VkFence fence_ = VK_NULL_HANDLE;
  bool recording_ = false;
  bool rendering_ = false;
  uint32_t commandsRecorded_ = 0;
  std::vector<VkImageMemoryBarrier2> barriers_;
  std::function<void()> onSubmitted_;
};

}  // namespace gpu

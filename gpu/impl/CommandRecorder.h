// The device's one stream of commands: recording, dynamic rendering, each
// texture's layout with the barriers that change it, and submission. The
// immediate context records its commands here, creation its uploads and the
// swap chain its blit, so all share one order of work and one set of layout
// facts. Submitting never waits: each submission gets the timeline's next
// number, and its command buffer is recorded again once that number is done.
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
  // given), without waiting; `wait` is waited for at `waitStage`, the stage
  // that first touches what it guards. False when the GPU has failed.
  bool Submit(VkSemaphore wait = VK_NULL_HANDLE, VkPipelineStageFlags2 waitStage = VK_PIPELINE_STAGE_2_NONE,
              VkSemaphore signal = VK_NULL_HANDLE);
  // Submits what is recorded if `serial` is the submission being recorded,
  // then waits until it has completed. False when the GPU has failed.
  bool Finish(Serial serial);
  // Runs after every submission: state that lived in the finished command
  // buffer (bound pipelines, upload memory) is let go there.
  void OnSubmitted(std::function<void()> done) { onSubmitted_ = std::move(done); }

 private:
  VulkanCore* core_;
  // One command buffer per submission in flight, each free once the
  // submission that last ran it has completed.
  struct InFlight {
    VkCommandBuffer commands;
    Serial serial;
  };
  bool StartRecording();

  VkCommandPool pool_ = VK_NULL_HANDLE;
  std::vector<InFlight> buffers_;
  VkCommandBuffer cmd_ = VK_NULL_HANDLE;
  size_t current_ = 0;
  bool recording_ = false;
  bool rendering_ = false;
  uint32_t commandsRecorded_ = 0;
  std::vector<VkImageMemoryBarrier2> barriers_;
  std::function<void()> onSubmitted_;
};

}  // namespace gpu

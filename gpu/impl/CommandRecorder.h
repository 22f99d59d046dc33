// The device's one stream of commands: recording, dynamic rendering, each
// texture's layout with the barriers that change it, and submission. The
// immediate context records its commands here, creation its uploads and the
// swap chain its blit, so all share one order of work and one set of layout
// facts. Submitting never waits: each submission gets the timeline's next
// number, and its command buffer is recorded again once that number is done.
//
// A rendering pass's draws go into a secondary command buffer of their own;
// the pass is begun, run and ended in the primary one only when the next
// command outside it needs the primary. Until then a discard of one of its
// attachments can still spare the pass storing it: whether an attachment is
// stored is fixed where the pass begins, and that is known only later.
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

  // Where the next command goes: the open pass's commands while rendering,
  // else the primary command buffer.
  VkCommandBuffer Commands() { return rendering_ ? pass_.commands : Primary(); }
  // The primary command buffer, with any open rendering ended and every
  // ended pass recorded into it first (copies, dispatches, blits, barriers).
  VkCommandBuffer OutsideRendering();
  bool rendering() const { return rendering_; }

  // A pass's attachments, as the pass begins; the ids of the textures
  // behind them (0 where a slot is empty) let a discard find them.
  struct Pass {
    VkRect2D area{};
    uint32_t colourCount = 0;
    VkRenderingAttachmentInfo colours[8];
    VkFormat colourFormats[8];
    uint64_t colourTextures[8];
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    VkRenderingAttachmentInfo stencil{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;
    bool hasStencil = false;
    uint64_t depthTexture = 0;
    Pass();
  };
  // Opens a pass (its barriers already flushed); Commands() records into
  // it until EndRendering. Every pass starts with nothing bound.
  void BeginRendering(const Pass& pass);
  void EndRendering();
  // The texture's contents are no longer needed: an ended pass not yet
  // recorded, or the open one (which this ends), does not store it, and the
  // texture's next use starts from an undefined layout.
  void Discard(TextureImpl* texture);
  // Begins and ends rendering at once: a clear through the attachments' load ops.
  void RenderOnce(const VkRenderingInfo& info);

  // True when using the texture for `use` needs a barrier first.
  static bool NeedsBarrier(const TextureImpl* texture, ImageUse use);
  // Moves the texture to `use` (with a barrier when needed), queued until FlushBarriers.
  void UseTexture(TextureImpl* texture, ImageUse use) {
    if (texture) UseTexture(texture, StateFor(use));
  }
  void UseTexture(TextureImpl* texture, const ImageState& next);
  // The same for an image whose state its owner tracks (a presentation image).
  void TransitionImage(VkImage image, VkImageAspectFlags aspect, ImageState& state, const ImageState& next);
  void FlushBarriers();

  // One recorded command, for the bound on a submission's size.
  void Recorded() { ++commandsRecorded_; }
  uint32_t commandsRecorded() const { return commandsRecorded_; }
  bool recording() const { return recording_; }
  // What the stream has recorded so far: passes, attachments they did not
  // store, image barriers.
  void AddCounts(QueueCounts* counts) const;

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
  // Runs before any use of a texture whose clear is still pending: the
  // clear is then recorded as a pass of its own. `all` records every pending
  // clear, before each submission, so none outlives the commands around it.
  void OnPendingClear(std::function<void(TextureImpl*)> run, std::function<void()> all) {
    runPendingClear_ = std::move(run);
    runAllPendingClears_ = std::move(all);
  }

 private:
  VulkanCore* core_;
  // One command buffer per submission in flight, each free once the
  // submission that last ran it has completed; each has a pool of its own,
  // reset whole before the buffer is recorded again.
  // The passes' secondary buffers come from the same pool, reused in turn.
  struct InFlight {
    VkCommandPool pool;
    VkCommandBuffer commands;
    Serial serial;
    std::vector<VkCommandBuffer> passes;
    size_t passesUsed = 0;
  };
  bool StartRecording();
  VkCommandBuffer Primary();
  // Records the ended pass into the primary buffer: begin, run, end.
  void RecordPass();

  std::vector<InFlight> buffers_;
  VkCommandBuffer cmd_ = VK_NULL_HANDLE;
  size_t current_ = 0;
  bool recording_ = false;
  bool rendering_ = false;
  // The open pass (rendering_), or the ended one waiting for RecordPass.
  struct PassRecording : Pass {
    VkCommandBuffer commands = VK_NULL_HANDLE;
  };
  PassRecording pass_;
  bool passWaiting_ = false;
  uint64_t passes_ = 0;
  uint64_t attachmentsNotStored_ = 0;
  uint64_t imageBarriers_ = 0;
  uint32_t commandsRecorded_ = 0;
  std::vector<VkImageMemoryBarrier2> barriers_;
  std::function<void()> onSubmitted_;
  std::function<void(TextureImpl*)> runPendingClear_;
  std::function<void()> runAllPendingClears_;
};

}  // namespace gpu

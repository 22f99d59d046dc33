#include "gpu/impl/CommandRecorder.h"

#include "gpu/impl/Diagnostics.h"

namespace gpu {

bool CommandRecorder::Init() {
  barriers_.reserve(16);
  // Two frames in flight with a few submissions each rarely need more.
  buffers_.reserve(8);
  return StartRecording();
}

CommandRecorder::~CommandRecorder() {
  for (const InFlight& b : buffers_) vkDestroyCommandPool(core_->device, b.pool, nullptr);
}

bool CommandRecorder::StartRecording() {
  for (size_t i = 0; i < buffers_.size(); ++i) {
    if (!core_->timeline.IsComplete(buffers_[i].serial)) continue;
    current_ = i;
    cmd_ = buffers_[i].commands;
    vkResetCommandPool(core_->device, buffers_[i].pool, 0);
    return true;
  }
  VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pci.queueFamilyIndex = core_->queueFamily;
  VkCommandPool pool = VK_NULL_HANDLE;
  if (vkCreateCommandPool(core_->device, &pci, nullptr, &pool) != VK_SUCCESS) return false;
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = pool;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  VkCommandBuffer cb = VK_NULL_HANDLE;
  if (vkAllocateCommandBuffers(core_->device, &ai, &cb) != VK_SUCCESS) {
    vkDestroyCommandPool(core_->device, pool, nullptr);
    return false;
  }
  buffers_.push_back({pool, cb, 0});
  current_ = buffers_.size() - 1;
  cmd_ = cb;
  return true;
}

VkCommandBuffer CommandRecorder::Commands() {
  if (!recording_) {
    if (!cmd_) StartRecording();
    VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cmd_, &bi);
    recording_ = true;
    core_->SetCommandsPending(true);
  }
  return cmd_;
}

VkCommandBuffer CommandRecorder::OutsideRendering() {
  EndRendering();
  return Commands();
}

void CommandRecorder::BeginRendering(const VkRenderingInfo& info) {
  vkCmdBeginRendering(Commands(), &info);
  rendering_ = true;
}

void CommandRecorder::EndRendering() {
  if (!rendering_) return;
  vkCmdEndRendering(cmd_);
  rendering_ = false;
}

void CommandRecorder::RenderOnce(const VkRenderingInfo& info) {
  VkCommandBuffer cb = OutsideRendering();
  FlushBarriers();
  vkCmdBeginRendering(cb, &info);
  vkCmdEndRendering(cb);
  Recorded();
}

bool CommandRecorder::NeedsBarrier(const TextureImpl* t, ImageUse use) {
  return t->clearPending || gpu::NeedsBarrier(t->state, StateFor(use));
}

void CommandRecorder::UseTexture(TextureImpl* t, const ImageState& next) {
  if (!t) return;
  if (t->clearPending && runPendingClear_) runPendingClear_(t);
  TransitionImage(t->image(), t->aspect(), t->state, next);
}

void CommandRecorder::TransitionImage(VkImage image, VkImageAspectFlags aspect, ImageState& state,
                                      const ImageState& next) {
  VkImageMemoryBarrier2 b;
  if (!Transition(state, next, &b)) return;
  b.image = image;
  b.subresourceRange = {aspect, 0, 1, 0, 1};
  barriers_.push_back(b);
}

void CommandRecorder::FlushBarriers() {
  if (barriers_.empty()) return;
  VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  di.imageMemoryBarrierCount = static_cast<uint32_t>(barriers_.size());
  di.pImageMemoryBarriers = barriers_.data();
  vkCmdPipelineBarrier2(Commands(), &di);
  barriers_.clear();
}

bool CommandRecorder::Submit(VkSemaphore wait, VkPipelineStageFlags2 waitStage, VkSemaphore signal) {
  if (runAllPendingClears_) runAllPendingClears_();
  if (!recording_ && !wait && !signal) return !core_->lost;
  EndRendering();
  FlushBarriers();
  VkCommandBuffer cb = Commands();
  Serial serial = 0;
  if (!core_->lost && vkEndCommandBuffer(cb) == VK_SUCCESS)
    serial = core_->timeline.Submit(cb, wait, waitStage, signal);
  const bool ok = serial != 0;
  if (!ok && !core_->lost) {
    core_->lost = true;
    diag::Report("the GPU stopped accepting work; later commands are dropped");
  }
  if (!ok) {
    vkDeviceWaitIdle(core_->device);
    vkResetCommandPool(core_->device, buffers_[current_].pool, 0);
  } else {
    buffers_[current_].serial = serial;
  }
  cmd_ = VK_NULL_HANDLE;
  recording_ = false;
  commandsRecorded_ = 0;
  barriers_.clear();
  core_->SetCommandsPending(false);
  core_->CollectGarbage();
  if (onSubmitted_) onSubmitted_();
  // The next recording's buffer is chosen now, while nothing waits on it.
  StartRecording();
  return ok;
}

bool CommandRecorder::Finish(Serial serial) {
  if (serial == core_->timeline.recording() && recording_ && !Submit()) return false;
  if (core_->lost) return false;
  // A number never submitted was never recorded: nothing to wait for.
  return serial > core_->timeline.submitted() || core_->timeline.WaitFor(serial);
}

}  // namespace gpu

#include "gpu/impl/CommandRecorder.h"

#include "gpu/impl/Diagnostics.h"

namespace gpu {

bool CommandRecorder::Init() {
  VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pci.queueFamilyIndex = core_->queueFamily;
  if (vkCreateCommandPool(core_->device, &pci, nullptr, &pool_) != VK_SUCCESS) {
    pool_ = VK_NULL_HANDLE;
    return false;
  }
  barriers_.reserve(16);
  // Two frames in flight with a few submissions each rarely need more.
  buffers_.reserve(8);
  return StartRecording();
}

CommandRecorder::~CommandRecorder() {
  if (pool_) vkDestroyCommandPool(core_->device, pool_, nullptr);
}

bool CommandRecorder::StartRecording() {
  for (size_t i = 0; i < buffers_.size(); ++i) {
    if (!core_->timeline.IsComplete(buffers_[i].serial)) continue;
    current_ = i;
    cmd_ = buffers_[i].commands;
    vkResetCommandBuffer(cmd_, 0);
    return true;
  }
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = pool_;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  VkCommandBuffer cb = VK_NULL_HANDLE;
  if (vkAllocateCommandBuffers(core_->device, &ai, &cb) != VK_SUCCESS) return false;
  buffers_.push_back({cb, 0});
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

bool CommandRecorder::NeedsBarrier(const TextureImpl* t, VkImageLayout layout, bool write) {
  return t->layout != layout || t->lastUseWrote || write;
}

void CommandRecorder::UseTexture(TextureImpl* t, VkImageLayout layout, bool write) {
  if (!t || !NeedsBarrier(t, layout, write)) return;
  barriers_.push_back(ImageBarrier(t->image(), t->aspect(), t->layout, layout));
  t->layout = layout;
  t->lastUseWrote = write;
}

void CommandRecorder::TransitionImage(VkImage image, VkImageAspectFlags aspect, VkImageLayout from, VkImageLayout to) {
  barriers_.push_back(ImageBarrier(image, aspect, from, to));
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
    vkResetCommandBuffer(cb, 0);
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

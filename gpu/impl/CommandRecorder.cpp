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
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = pool_;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  VkFenceCreateInfo fci{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  return vkAllocateCommandBuffers(core_->device, &ai, &cmd_) == VK_SUCCESS &&
         vkCreateFence(core_->device, &fci, nullptr, &fence_) == VK_SUCCESS;
}

CommandRecorder::~CommandRecorder() {
  if (fence_) vkDestroyFence(core_->device, fence_, nullptr);
  if (pool_) vkDestroyCommandPool(core_->device, pool_, nullptr);
}

VkCommandBuffer CommandRecorder::Commands() {
  if (!recording_) {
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

bool CommandRecorder::Submit(VkSemaphore wait, VkSemaphore signal) {
  if (!recording_ && !wait && !signal) return !core_->lost;
  EndRendering();
  FlushBarriers();
  VkCommandBuffer cb = Commands();
  bool ok = !core_->lost && vkEndCommandBuffer(cb) == VK_SUCCESS;
  if (ok) {
    VkCommandBufferSubmitInfo cbi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    cbi.commandBuffer = cb;
    VkSemaphoreSubmitInfo waitInfo{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    waitInfo.semaphore = wait;
    waitInfo.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkSemaphoreSubmitInfo signalInfo{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    signalInfo.semaphore = signal;
    signalInfo.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkSubmitInfo2 si{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    si.waitSemaphoreInfoCount = wait ? 1 : 0;
    si.pWaitSemaphoreInfos = &waitInfo;
    si.commandBufferInfoCount = 1;
    si.pCommandBufferInfos = &cbi;
    si.signalSemaphoreInfoCount = signal ? 1 : 0;
    si.pSignalSemaphoreInfos = &signalInfo;
    ok = vkQueueSubmit2(core_->queue, 1, &si, fence_) == VK_SUCCESS &&
         vkWaitForFences(core_->device, 1, &fence_, VK_TRUE, UINT64_MAX) == VK_SUCCESS;
    vkResetFences(core_->device, 1, &fence_);
    if (!ok && !core_->lost) {
      core_->lost = true;
      diag::Report("the GPU stopped accepting work; later commands are dropped");
    }
  }
  if (!ok) vkDeviceWaitIdle(core_->device);
  vkResetCommandBuffer(cb, 0);
  recording_ = false;
  commandsRecorded_ = 0;
  barriers_.clear();
  core_->SetCommandsPending(false);
  core_->CollectGarbage();
  if (onSubmitted_) onSubmitted_();
  return ok;
}

}  // namespace gpu

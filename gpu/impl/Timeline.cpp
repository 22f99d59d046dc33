/*
 * Numbers queue submissions and follows the GPU's progress through one timeline semaphore raised
 * to those numbers. Submit advances submitted_ when the queue accepts a batch, Completed and
 * WaitFor advance the cached completed_, and EndFrame keeps submitted_ per frame slot as the
 * number to wait for later.
 */
#include "gpu/impl/Timeline.h"

#include <chrono>

namespace gpu {

bool Timeline::Init(VkDevice device, VkQueue queue) {
  device_ = device;
  queue_ = queue;
  VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
  type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  // Submissions are numbered from 1, so 0 counts as complete from the outset: Submit can return it
  // for failure, and an unused frame slot holding it causes no wait.
  type.initialValue = 0;
  VkSemaphoreCreateInfo sci{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  sci.pNext = &type;
  if (vkCreateSemaphore(device_, &sci, nullptr, &semaphore_) != VK_SUCCESS) {
    semaphore_ = VK_NULL_HANDLE;
    return false;
  }
  return true;
}

Timeline::~Timeline() { Destroy(); }

void Timeline::Destroy() {
  if (semaphore_) vkDestroySemaphore(device_, semaphore_, nullptr);
  semaphore_ = VK_NULL_HANDLE;
}

Serial Timeline::Submit(VkCommandBuffer commands, VkSemaphore wait, VkPipelineStageFlags2 waitStage,
                        VkSemaphore signal) {
  VkCommandBufferSubmitInfo cbi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
  cbi.commandBuffer = commands;
  VkSemaphoreSubmitInfo waitInfo{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
  waitInfo.semaphore = wait;
  waitInfo.stageMask = waitStage;
  // The number is signalled once everything in the batch has finished; a
  // presentation semaphore once the batch's writes are done.
  VkSemaphoreSubmitInfo signals[2] = {{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO},
                                      {VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO}};
  signals[0].semaphore = semaphore_;
  // submitted_ moves on only after the queue accepts the batch, so a refused batch leaves its
  // number to the next one.
  signals[0].value = submitted_ + 1;
  signals[0].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  signals[1].semaphore = signal;
  signals[1].stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
  VkSubmitInfo2 si{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
  si.waitSemaphoreInfoCount = wait ? 1 : 0;
  si.pWaitSemaphoreInfos = &waitInfo;
  si.commandBufferInfoCount = commands ? 1 : 0;
  si.pCommandBufferInfos = &cbi;
  si.signalSemaphoreInfoCount = signal ? 2 : 1;
  si.pSignalSemaphoreInfos = signals;
  if (vkQueueSubmit2(queue_, 1, &si, VK_NULL_HANDLE) != VK_SUCCESS) return 0;
  ++counts_.submissions;
  return ++submitted_;
}

uint32_t Timeline::EndFrame() {
  // With two slots, if frame_ is 4 and submitted_ is 9, slot 0 takes 9, frame_ becomes 5, and slot
  // 1 still holds the last number of frame 3, which is waited for.
  frameDone_[frameSlot()] = submitted_;
  ++frame_;
  // The next frame takes the slot of the frame before the one just ended.
  WaitFor(frameDone_[frameSlot()]);
  return frameSlot();
}

Serial Timeline::Completed() {
  uint64_t value = 0;
  if (vkGetSemaphoreCounterValue(device_, semaphore_, &value) == VK_SUCCESS && value > completed_) completed_ = value;
  return completed_;
}

bool Timeline::WaitFor(Serial serial) {
  // Nothing has been queued to signal a number above submitted_, so waiting for it without a time
  // limit could hang; true here does not mean it has completed.
  if (serial > submitted_ || IsComplete(serial)) return true;
  ++counts_.waits;
  if (serial == submitted_) ++counts_.waitsForNewest;
  const auto start = std::chrono::steady_clock::now();
  VkSemaphoreWaitInfo wi{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
  wi.semaphoreCount = 1;
  wi.pSemaphores = &semaphore_;
  wi.pValues = &serial;
  const bool ok = vkWaitSemaphores(device_, &wi, UINT64_MAX) == VK_SUCCESS;
  counts_.blockedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (ok && serial > completed_) completed_ = serial;
  return ok;
}

}  // namespace gpu

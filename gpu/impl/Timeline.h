// The queue's submissions, numbered. Every vkQueueSubmit2 of the layer goes
// through here and signals the next number on one timeline semaphore, so
// "has submission n finished?" is one query and "wait for submission n" one
// call. Whatever a submission uses (command buffers, upload-ring slices,
// read-back buffers, handles released meanwhile) is tagged with its number
// and let go once that number has completed; nothing else waits.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

#include <cstdint>

#include "gpu/Gpu.h"

namespace gpu {

using Serial = uint64_t;

class Timeline {
 public:
  Timeline() = default;
  ~Timeline();
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;
  bool Init(VkDevice device, VkQueue queue);
  // Before the device goes.
  void Destroy();

  // Submits one batch that signals the next number (plus `signal`, a binary
  // semaphore, when given). `wait` is waited for at `waitStage`. Returns the
  // batch's number, 0 when the queue refused it.
  Serial Submit(VkCommandBuffer commands, VkSemaphore wait, VkPipelineStageFlags2 waitStage, VkSemaphore signal);

  // The number the next submission will get: what is being recorded now.
  Serial recording() const { return submitted_ + 1; }
  Serial submitted() const { return submitted_; }
  // The newest number the GPU has finished (asks the GPU when not known yet).
  Serial Completed();
  bool IsComplete(Serial serial) { return serial <= completed_ || serial <= Completed(); }
  // Blocks until `serial` has completed. False when the device is lost.
  bool WaitFor(Serial serial);
  // Waits for every submission (shutdown, swap-chain recreation).
  bool WaitAll() { return WaitFor(submitted_); }

  // Marks the end of a frame: everything submitted so far belongs to it.
  // Waits, if need be, for the frame before it, so that at most
  // kFramesInFlight frames are in flight and the wait is never for the
  // frame just ended. Returns the slot of the frame that follows.
  static constexpr uint32_t kFramesInFlight = 2;
  uint32_t EndFrame();
  uint32_t frameSlot() const { return static_cast<uint32_t>(frame_ % kFramesInFlight); }

  const QueueCounts& counts() const { return counts_; }

 private:
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  VkSemaphore semaphore_ = VK_NULL_HANDLE;
  Serial submitted_ = 0;
  Serial completed_ = 0;
  uint64_t frame_ = 0;
  Serial frameDone_[kFramesInFlight] = {};
  QueueCounts counts_;
};

}  // namespace gpu

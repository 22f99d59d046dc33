// The GPU queue's work per steady frame, worked out from the device's running
// totals taken once a frame. The first frames (pipelines built, uploads, the
// swap chain made) are left out; a steady frame submits a few times and waits
// for the GPU at most once, never for what it has just submitted.
#pragma once

#include <cstdint>
#include <string>

#include "gpu/Gpu.h"

namespace device {

class FrameQueueCounts {
 public:
  static constexpr uint64_t kWarmUpFrames = 10;

  // At the end of each frame, with the device's totals then.
  void EndFrame(const gpu::QueueCounts& totals);

  uint64_t steadyFrames() const { return frames_; }
  uint64_t mostWaitsInAFrame() const { return mostWaits_; }
  // "queue per steady frame (N frames): 2.00 submissions, 0.50 CPU waits
  // (at most 1 in a frame, 0 for the newest submission), 1.25 ms blocked;
  // 14.00 rendering passes (2.00 attachments not stored), 30.00 image
  // barriers"; says so when no frame was steady yet.
  std::string Summary() const;

 private:
  uint64_t seen_ = 0;
  gpu::QueueCounts last_;
  uint64_t frames_ = 0;
  gpu::QueueCounts sum_;
  uint64_t mostWaits_ = 0;
};

}  // namespace device

// Frames of a video rendered by several renderers at once, handed out in
// order. The software renderer runs each draw's vertex stage on one core,
// so renderers of their own on several threads are what make a whole show
// quick.
//
// Each extra renderer does the whole scene set-up on its own thread from a
// fresh generator state, so every renderer draws the same scene and a frame's
// bytes do not depend on which one drew it. Worker k draws frames k, k + n,
// k + 2n, ... and waits with each until it has been taken.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/showcapture/CaptureOptions.h"
#include "tools/showcapture/ShowRenderer.h"

namespace showcapture {

// Renderers worth running side by side here for pictures of `pixels`: half
// the cores (the rasteriser takes threads too), at least one, at most six,
// and no more than about 2 GB of eye-size float targets between them.
int DefaultJobs(uint64_t pixels);

class FrameWorkers {
 public:
  // `first` serves as worker 0; `jobs` - 1 more are built by Start.
  FrameWorkers(ShowRenderer& first, const ShowSettings& settings, const CaptureOptions& options, int jobs);
  ~FrameWorkers();
  FrameWorkers(const FrameWorkers&) = delete;
  FrameWorkers& operator=(const FrameWorkers&) = delete;

  // Builds the extra renderers (in parallel) and starts every worker. False
  // with the reason when a renderer could not be built.
  bool Start(std::string& error);

  // Frame `frame` of the recording, which must be asked for in order from 0.
  // False with the reason when it could not be drawn.
  bool Take(uint32_t frame, std::vector<uint8_t>& rgba, std::string& error);

  // Ends every worker after the frame it is drawing; safe to call twice.
  void Stop();

 private:
  struct Worker {
    ShowRenderer* renderer = nullptr;
    std::unique_ptr<ShowRenderer> own;
    std::thread thread;
    // Guarded by `lock`: the drawn frame waiting to be taken.
    bool full = false;
    uint32_t frame = 0;
    bool failed = false;
    std::string error;
    std::vector<uint8_t> image;
  };

  void Run(Worker& worker, uint32_t firstFrame);

  ShowRenderer& first_;
  ShowSettings settings_;
  CaptureOptions options_;
  uint32_t total_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool quit_ = false;
};

}  // namespace showcapture

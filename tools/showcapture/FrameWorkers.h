// Frames of a video rendered by several renderers at once, handed out in
// order. The software renderer runs each draw's vertex stage on one core,
// so renderers of their own on several threads are what make a whole show
// quick.
//
// Each extra renderer does the whole scene set-up on its own thread from a
// fresh generator state, so every renderer draws the same scene and a frame's
// bytes do not depend on which one drew it. A renderer takes the next frame
// nobody has begun as soon as it is free, and finished frames wait in a
// ring of frames in flight until the writer takes them: a renderer waits
// only when the ring is full, that is when the encoder is the slower side.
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

// How many renderers and frames in flight suit pictures of `pixels` on a
// machine of `cores` with `availableBytes` of memory free (0: unknown), and
// how the cores are shared out between the renderers. A renderer is a
// device of its own with its own copy of the scene and float targets of the
// picture's size, at its peak some 300 MB and 270 bytes a pixel on the
// software renderer, whose raster threads are the device's. Each renderer's
// vertex work runs on one core, and for about half of each frame that is
// all it runs; so there are a third of the cores as renderers, at least one,
// as many as half the memory holds, and each gets twice its share of the
// cores as raster threads, so that the renderers drawing pixels at any
// moment have the cores the others leave (rather than every renderer
// starting a thread for every core). Within that memory too, two frames in
// flight for each renderer and one more, so the writer always has one to
// take while every renderer draws.
struct WorkerPlan {
  int renderers = 1;
  int framesInFlight = 2;
  int rasterThreads = 1;  // for each renderer
};
WorkerPlan PlanWorkers(uint64_t pixels, int jobs /* 0: chosen here */, int cores, uint64_t availableBytes);
// The same for this machine, now.
WorkerPlan PlanWorkers(uint64_t pixels, int jobs /* 0: chosen here */);

// Gives each device made from now on the plan's raster threads, on a
// software renderer that takes its count when a device is made (lavapipe's
// LP_NUM_THREADS; a count the user set stays). Called before the first
// renderer is created.
void ShareRasterThreads(const WorkerPlan& plan);

class FrameWorkers {
 public:
  // `first` serves as the first renderer; Start builds the rest.
  FrameWorkers(ShowRenderer& first, const ShowSettings& settings, const CaptureOptions& options,
               const WorkerPlan& plan);
  ~FrameWorkers();
  FrameWorkers(const FrameWorkers&) = delete;
  FrameWorkers& operator=(const FrameWorkers&) = delete;

  // Builds the extra renderers (in parallel) and starts every worker. False
  // with the reason when a renderer could not be built.
  bool Start(std::string& error);

  // Frame `frame` of the recording, which must be asked for in order from 0;
  // waits until it is drawn. False with the reason when it could not be.
  bool Take(uint32_t frame, std::vector<uint8_t>& rgba, std::string& error);

  // Ends every worker after the frame it is drawing; safe to call twice.
  void Stop();

  int Renderers() const { return int(renderers_.size()); }
  // Frames drawn and not yet taken.
  uint32_t FramesWaiting();

  // Seconds summed over the renderers: drawing frames, and waiting for a
  // free place in the ring (for the writer).
  struct Times {
    double drawing = 0.0;
    double waiting = 0.0;
  };
  Times RendererTimes();

 private:
  struct Slot {
    bool ready = false;
    bool failed = false;
    std::string error;
    std::vector<uint8_t> image;
  };

  void Run(ShowRenderer& renderer);

  ShowRenderer& first_;
  ShowSettings settings_;
  CaptureOptions options_;
  uint32_t total_;
  std::vector<std::unique_ptr<ShowRenderer>> own_;
  std::vector<ShowRenderer*> renderers_;
  std::vector<std::thread> threads_;
  // Guarded by `lock`. Frame f waits in slots[f % slots.size()].
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  uint32_t nextToDraw_ = 0;
  uint32_t nextToTake_ = 0;
  bool quit_ = false;
  Times times_;
};

}  // namespace showcapture

/*
 * Sizes a pool of renderers to the machine and runs it so that frames drawn in parallel come out
 * in order. Start builds the extra renderers and gives each renderer a thread in Run, which claims
 * the next frame number, draws without the lock and leaves the picture in a ring slot; Take
 * empties the slots in sequence. One mutex and one condition variable guard the ring, its two
 * counters and the quit flag. ShareRasterThreads has to run before a renderer's device is made.
 */
#include "tools/showcapture/FrameWorkers.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/os/Environment.h"
#include "platform/os/Memory.h"

namespace showcapture {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

// For 1920x1080, 16 cores and 16 GiB free, the budget is 8 GiB and a renderer with two frames
// needs about 880 MB, so memory allows 9 and the cores 5. The plan is 5 renderers, 32 / 5 = 6
// raster threads each and 11 frames in flight.
WorkerPlan PlanWorkers(uint64_t pixels, int jobs, int cores, uint64_t availableBytes) {
  // Measured on lavapipe over whole shows: a renderer at its peak holds
  // about 290 MB (the scene, the driver's pipelines and bins) and 270
  // bytes a pixel (three RGBA float targets, the depth buffer, the blur
  // levels, the eye image, the driver's bins); a frame in flight 4.
  constexpr uint64_t kRendererBytes = 290ull << 20, kRendererBytesPerPixel = 270, kFrameBytesPerPixel = 4;
  constexpr uint64_t kUnknownMemory = 4ull << 30;
  // Both become divisors or clamp bounds below, and hardware_concurrency may report 0.
  pixels = std::max<uint64_t>(pixels, 1);
  cores = std::max(cores, 1);
  const uint64_t budget = (availableBytes > 0 ? availableBytes : kUnknownMemory) / 2;
  const uint64_t renderer = kRendererBytes + kRendererBytesPerPixel * pixels;
  const uint64_t frame = kFrameBytesPerPixel * pixels;
  WorkerPlan plan;
  if (jobs > 0) {
    // A count given by the caller is taken as it is, without the memory limit or kMaxJobs.
    plan.renderers = jobs;
  } else {
    const uint64_t byMemory = budget / (renderer + 2 * frame);
    plan.renderers = int(std::clamp<uint64_t>(std::min<uint64_t>(uint64_t(cores / 3), byMemory), 1, kMaxJobs));
  }
  plan.rasterThreads = std::clamp(2 * cores / plan.renderers, 1, cores);
  // The sizes are unsigned, so a plan over budget must give 0 here rather than wrap to a huge
  // number.
  const uint64_t left = budget > renderer * uint64_t(plan.renderers) ? budget - renderer * uint64_t(plan.renderers) : 0;
  plan.framesInFlight = int(std::clamp<uint64_t>(left / frame, 2, uint64_t(2 * plan.renderers + 1)));
  return plan;
}

WorkerPlan PlanWorkers(uint64_t pixels, int jobs) {
  return PlanWorkers(pixels, jobs, int(std::thread::hardware_concurrency()), platform::os::AvailableMemory());
}

void ShareRasterThreads(const WorkerPlan& plan) {
  // Read by lavapipe when a device is made; other drivers ignore it.
  if (!std::getenv("LP_NUM_THREADS"))
    platform::os::SetEnvironment("LP_NUM_THREADS", std::to_string(plan.rasterThreads));
}

FrameWorkers::FrameWorkers(ShowRenderer& first, const ShowSettings& settings, const CaptureOptions& options,
                           const WorkerPlan& plan)
    : first_(first),
      settings_(settings),
      options_(options),
      total_(FrameCount(options)),
      slots_(size_t(std::max(plan.framesInFlight, 1))) {
  // More renderers than frames would only build scenes for nothing.
  const int count = std::clamp<int>(plan.renderers, 1, int(std::max<uint32_t>(total_, 1)));
  renderers_.assign(size_t(count), nullptr);
  renderers_[0] = &first;
}

FrameWorkers::~FrameWorkers() { Stop(); }

bool FrameWorkers::Start(std::string& error) {
  // Each extra renderer's set-up runs on a thread of its own, where the
  // generator starts fresh, like a program's main thread.
  own_.resize(renderers_.size());
  std::vector<std::thread> builders;
  std::vector<std::string> errors(renderers_.size());
  for (size_t k = 1; k < renderers_.size(); ++k) {
    builders.emplace_back([this, k, &errors] {
      auto renderer = std::make_unique<ShowRenderer>(settings_);
      if (renderer->Create(errors[k])) own_[k] = std::move(renderer);
    });
  }
  for (std::thread& t : builders) t.join();
  for (size_t k = 1; k < renderers_.size(); ++k) {
    if (!own_[k]) {
      error = "renderer " + std::to_string(k + 1) + " of " + std::to_string(renderers_.size()) + ": " + errors[k];
      return false;
    }
    renderers_[k] = own_[k].get();
  }
  for (ShowRenderer* renderer : renderers_) threads_.emplace_back([this, renderer] { Run(*renderer); });
  return true;
}

void FrameWorkers::Run(ShowRenderer& renderer) {
  std::vector<uint8_t> image;
  double drawing = 0.0, waiting = 0.0;
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    const Clock::time_point waitStart = Clock::now();
    // A frame may begin only when its slot is free. With 3 slots and frame 4 next to take, frames
    // 4 to 6 may begin; 7 would share slot 1 with 4.
    changed_.wait(guard, [&] { return quit_ || nextToDraw_ >= total_ || nextToDraw_ < nextToTake_ + slots_.size(); });
    waiting += SecondsSince(waitStart);
    if (quit_ || nextToDraw_ >= total_) break;
    const uint32_t frame = nextToDraw_++;
    guard.unlock();
    std::string error;
    const Clock::time_point drawStart = Clock::now();
    const bool ok = renderer.Render(float(FrameTime(options_, frame)), image, error);
    drawing += SecondsSince(drawStart);
    guard.lock();
    // The frame `slots.size()` before this one has been taken: its place is free.
    Slot& slot = slots_[frame % slots_.size()];
    slot.ready = true;
    slot.failed = !ok;
    slot.error = error;
    // The swap hands the slot's old buffer back to this worker for its next frame.
    slot.image.swap(image);
    // Workers and the writer wait on the same condition, so waking just one could wake the wrong
    // side.
    changed_.notify_all();
    if (!ok) break;
  }
  // Each way out of the loop holds the lock. The sums are added only here, so RendererTimes is
  // complete once the workers have ended.
  times_.drawing += drawing;
  times_.waiting += waiting;
}

bool FrameWorkers::Take(uint32_t frame, std::vector<uint8_t>& rgba, std::string& error) {
  std::unique_lock<std::mutex> guard(lock_);
  if (frame >= total_ || frame != nextToTake_ || threads_.empty()) {
    error = "frame " + std::to_string(frame) + " is not the next one of this recording";
    return false;
  }
  Slot& slot = slots_[frame % slots_.size()];
  changed_.wait(guard, [&] { return quit_ || slot.ready; });
  if (!slot.ready) {
    error = "frame " + std::to_string(frame) + " was not drawn";
    return false;
  }
  // The lock is held until return, so no worker can refill the slot before its picture is swapped
  // out.
  slot.ready = false;
  ++nextToTake_;
  changed_.notify_all();
  if (slot.failed) {
    error = slot.error;
    return false;
  }
  rgba.swap(slot.image);
  return true;
}

void FrameWorkers::Stop() {
  {
    // Setting the flag under the lock keeps a worker from missing it between its check and its
    // sleep.
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

uint32_t FrameWorkers::FramesWaiting() {
  std::lock_guard<std::mutex> guard(lock_);
  return uint32_t(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.ready; }));
}

FrameWorkers::Times FrameWorkers::RendererTimes() {
  std::lock_guard<std::mutex> guard(lock_);
  return times_;
}

}  // namespace showcapture

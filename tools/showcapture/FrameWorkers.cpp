#include "tools/showcapture/FrameWorkers.h"

#include <algorithm>

namespace showcapture {

int DefaultJobs(uint64_t pixels) {
  // Three RGBA float targets, the depth buffer, the blur levels and the eye
  // image: about 64 bytes a pixel for each renderer.
  constexpr uint64_t kBytesPerPixel = 64;
  constexpr uint64_t kBudget = 2ull << 30;
  const int cores = int(std::thread::hardware_concurrency());
  const int byMemory = int(std::min<uint64_t>(6, kBudget / (kBytesPerPixel * std::max<uint64_t>(pixels, 1))));
  return std::clamp(std::min(cores / 2, byMemory), 1, 6);
}

FrameWorkers::FrameWorkers(ShowRenderer& first, const ShowSettings& settings, const CaptureOptions& options, int jobs)
    : first_(first), settings_(settings), options_(options), total_(FrameCount(options)) {
  // More workers than frames would only build scenes for nothing.
  const int count = std::clamp<int>(jobs, 1, int(std::max<uint32_t>(total_, 1)));
  for (int k = 0; k < count; ++k) workers_.push_back(std::make_unique<Worker>());
  workers_[0]->renderer = &first;
}

FrameWorkers::~FrameWorkers() { Stop(); }

bool FrameWorkers::Start(std::string& error) {
  // Each extra renderer's set-up runs on a thread of its own, where the
  // generator starts fresh, like a program's main thread.
  std::vector<std::thread> builders;
  std::vector<std::string> errors(workers_.size());
  for (size_t k = 1; k < workers_.size(); ++k) {
    builders.emplace_back([this, k, &errors] {
      auto renderer = std::make_unique<ShowRenderer>(settings_);
      if (renderer->Create(errors[k])) workers_[k]->own = std::move(renderer);
    });
  }
  for (std::thread& t : builders) t.join();
  for (size_t k = 1; k < workers_.size(); ++k) {
    if (!workers_[k]->own) {
      error = "renderer " + std::to_string(k + 1) + " of " + std::to_string(workers_.size()) + ": " + errors[k];
      return false;
    }
    workers_[k]->renderer = workers_[k]->own.get();
  }
  for (size_t k = 0; k < workers_.size(); ++k) {
    Worker& worker = *workers_[k];
    worker.thread = std::thread([this, &worker, k] { Run(worker, uint32_t(k)); });
  }
  return true;
}

void FrameWorkers::Run(Worker& worker, uint32_t firstFrame) {
  std::vector<uint8_t> image;
  const uint32_t step = uint32_t(workers_.size());
  for (uint32_t frame = firstFrame; frame < total_; frame += step) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (quit_) return;
    }
    std::string error;
    const bool ok = worker.renderer->Render(float(FrameTime(options_, frame)), image, error);
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return quit_ || !worker.full; });
    if (quit_) return;
    worker.full = true;
    worker.frame = frame;
    worker.failed = !ok;
    worker.error = error;
    worker.image.swap(image);
    changed_.notify_all();
    if (!ok) return;
  }
}

bool FrameWorkers::Take(uint32_t frame, std::vector<uint8_t>& rgba, std::string& error) {
  if (frame >= total_ || workers_.empty()) {
    error = "no frame " + std::to_string(frame) + " in this recording";
    return false;
  }
  Worker& worker = *workers_[frame % workers_.size()];
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [&] { return quit_ || worker.full; });
  if (quit_ || worker.frame != frame) {
    error = "frame " + std::to_string(frame) + " was not drawn";
    return false;
  }
  worker.full = false;
  changed_.notify_all();
  if (worker.failed) {
    error = worker.error;
    return false;
  }
  rgba.swap(worker.image);
  return true;
}

void FrameWorkers::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
  }
  changed_.notify_all();
  for (auto& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

}  // namespace showcapture

// The simulated runtime's compositor: paces frames on the display's refresh
// grid (blocking the way a headset runtime does), counts what it is given,
// and shows or writes the eye images it receives.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/Gpu.h"
#include "simhmd/RuntimeSettings.h"

namespace platform {
class Window;
}

namespace simhmd {

// An eye image, RGBA, as the headset shows it: colour only, its alpha forced
// to opaque. The post chain's alpha falls with the fade and would make
// viewers show the last seconds as see-through.
void MakeOpaque(std::vector<uint8_t>& rgba);

struct FrameStats {
  uint64_t frames = 0;          // frames handed over
  uint64_t completeFrames = 0;  // frames that carried an image for both eyes
  uint64_t depthFrames = 0;     // frames that carried both eyes' depth too
  uint64_t eyeImages[2] = {0, 0};
  uint64_t missedRefreshes = 0;  // refreshes that passed with no new frame ready
  uint64_t imagesWritten = 0;
};

class Compositor {
 public:
  using Clock = std::chrono::steady_clock;

  Compositor(const RuntimeSettings& settings, double refreshHz);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // Seconds since the compositor started.
  double Now() const;
  // The refresh the frame being prepared will be shown at.
  double NextDisplayTime() const;
  // Blocks until that refresh has come, counting the refreshes that were
  // missed because the frame came late, and moves on to the next one.
  void WaitForRefresh();
  // WaitForRefresh in two halves, for a layer that must not hold its lock
  // while it sleeps: the bookkeeping returns the refresh to sleep until.
  double ReserveRefresh();
  void SleepUntil(double seconds) const;
  // Where Now() counts from, for layers that report absolute clock times.
  Clock::time_point Start() const { return start_; }

  // An eye image for the frame being prepared. Read back only when this frame
  // is written out or previewed.
  void SubmitEye(int eye, gpu::Texture2D* texture);
  // An eye image a layer already copied to host memory (RGBA rows, top row
  // first), for runtimes whose images are not our textures. Copy only when
  // WantsPixels() says the frame is written out or previewed.
  void SubmitEyePixels(int eye, const uint8_t* rgba, uint32_t width, uint32_t height);
  // Both eyes of the frame being prepared came with their depth, for
  // reprojection.
  void SubmitDepth() { depthSubmitted_ = true; }
  // Whether the frame being prepared is written out or previewed; decides
  // that for the frame if no eye has yet.
  bool WantsPixels();
  // Closes the frame being prepared: counts it, writes it, previews it.
  void EndFrame();
  bool FrameOpen() const { return eyeSubmitted_[0] || eyeSubmitted_[1]; }
  // The frames closed and the one being prepared: a runtime that closes a
  // frame only when the next is asked for has had it once its eyes came.
  uint64_t FramesReceived() const { return stats_.frames + (FrameOpen() ? 1 : 0); }

  const FrameStats& Stats() const { return stats_; }
  double RefreshHz() const { return refreshHz_; }
  // Frames handed over per second, from the first frame's first eye to the
  // last frame's end: the program's start-up does not count.
  double FramesPerSecond() const;
  // The statistics as the runtime prints them at shutdown, without the tag.
  std::string StatsLine(uint32_t eyeWidth, uint32_t eyeHeight) const;

 private:
  bool DumpDue(double now) const;
  // Decides once per frame whether it is written out.
  void DecideFrame();
  bool CountEye(int eye);
  void WriteFrame();
  void ShowPreview();
  void PumpPreview();

  RuntimeSettings settings_;
  double refreshHz_;
  double period_;
  Clock::time_point start_;
  double nextRefresh_;
  bool paced_ = false;
  FrameStats stats_;
  bool eyeSubmitted_[2] = {false, false};
  bool depthSubmitted_ = false;
  // Captured eye images of the frame being prepared, reused frame to frame.
  std::vector<uint8_t> pixels_[2];
  uint32_t size_[2][2] = {{0, 0}, {0, 0}};
  bool dumpFailed_ = false;
  bool dumpThisFrame_ = false;
  bool frameDecided_ = false;
  double nextDumpAt_ = 0.0;  // seconds; the first frame is always written
  double firstFrameAt_ = 0.0;
  double lastFrameEndAt_ = 0.0;
  std::unique_ptr<platform::Window> preview_;
  std::vector<uint8_t> sideBySide_;
};

}  // namespace simhmd

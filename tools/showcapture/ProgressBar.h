// A one-line progress bar with the frame count and the time left, redrawn in
// place. Only drawn on a terminal: in a log it would be a wall of carriage
// returns.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace showcapture {

// "[#####.....] 123/4920 frames, 2:31 left"; the time left is the elapsed
// time per frame so far times the frames to go.
std::string ProgressLine(uint32_t done, uint32_t total, double elapsedSeconds, int barWidth = 30);

// "1:05:09", "4:07" or "12 s".
std::string Duration(double seconds);

// Where a recording's time went, for the line that ends it.
struct RecordingPace {
  uint32_t frames = 0;
  double seconds = 0.0;  // from the first frame asked for to the last written
  int renderers = 1;
  double drawing = 0.0;    // summed over the renderers
  double waiting = 0.0;    // renderers waiting for the encoder, summed
  double encoding = 0.0;   // handing frames to ffmpeg or writing PNG files
  uint64_t peakBytes = 0;  // this process's peak resident memory; 0: unknown
};

// "240 frames in 12.30 s, 19.5 frames a second; the 6 renderers drew 93 %
// of the time and waited for the encoder 2 %; encoding took 41 %; peak
// memory 1234 MB".
std::string PaceLine(const RecordingPace& pace);

class ProgressBar {
 public:
  // `enabled` false draws nothing (not a terminal, or asked to be quiet).
  ProgressBar(uint32_t total, bool enabled, std::FILE* out = stderr);
  void Update(uint32_t done);
  // Ends the line so later messages start on their own.
  void Close();

 private:
  uint32_t total_;
  bool enabled_;
  bool drawn_ = false;
  std::FILE* out_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace showcapture

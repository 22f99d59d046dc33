// Rhythmic buffer tricks, chosen by the mode parameter: a gate with short
// fades, a repeat of the first recorded slice (forwards or back and forth),
// a bit and sample-rate crusher, and a granular stretch of the recording.
// Writing the mode in a row, even the same mode again, restarts the trick
// from the first frame of that row.
//
// Values the tricks cannot use are taken at the nearest usable one: a gate
// half period, slice length, crush hold or grain length of 0 acts as 1, and
// a crush exponent above 30 acts as 30.
#pragma once

#include <vector>

#include "synth/klyMachine.h"
#include "synth/SampleRate.h"

namespace synth {

class klyPlugStutter : public klyMachine {
 public:
  enum Param {
    kMode,
    kGateHalfPeriod,
    kRepeatSlice,
    kRepeatDirection,
    kCrushExponent,
    kCrushHold,
    kStretchSpeed,
    kStretchGrain,
    kParamCount
  };
  enum Mode : uint8_t { kOff, kGate, kRepeat, kCrush, kStretch };
  static constexpr uint8_t kNoPendingMode = 255;
  static constexpr int32_t kRecordFrames = 132300;
  static constexpr uint32_t kRepeatRecordFrames = kSampleRate;  // one second
  static constexpr uint32_t kStretchRecordFrames = 88200;

  explicit klyPlugStutter(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

  uint8_t RunningMode() const { return runningMode_; }

 private:
  void Gate(float* frame);
  void Repeat(float* frame);
  void Crush(float* frame, float level);
  void Stretch(float* frame);
  void Record(const float* frame, uint32_t limit);

  uint8_t pendingMode_ = kNoPendingMode;
  uint8_t runningMode_ = kOff;
  uint8_t params_[kParamCount] = {};
  uint32_t counter_ = 0;
  std::vector<float> recording_;  // interleaved stereo frames
  float heldLeft_ = 0.0f;
  float heldRight_ = 0.0f;
  float previousRead_ = 0.0f;
  float currentRead_ = 0.0f;
  float nextGrainStart_ = 0.0f;
  int32_t crossfade_ = 0;
};

}  // namespace synth

// Swept delay: the left input runs through a delay line whose length a sine
// sweeps, and the delayed signal is combined with the dry frame (replace,
// add, subtract, delayed minus dry, or multiply) on both channels.
#pragma once

#include <vector>

#include "synth/klyMachine.h"

namespace synth {

class klyPlugChorus : public klyMachine {
 public:
  enum Param { kRate, kDepth, kMode, kParamCount };
  enum Mode { kReplace, kAdd, kSubtract, kDelayedMinusDry, kMultiply };
  static constexpr int32_t kLineFrames = 88200;

  explicit klyPlugChorus(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

 private:
  uint8_t params_[kParamCount] = {};
  std::vector<float> line_;
  int32_t writeIndex_ = 0;
  uint32_t sweepCounter_ = 0;
};

}  // namespace synth

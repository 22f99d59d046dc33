// Stereo resonant filter: one state-variable filter per channel, both on
// the same coefficients and mode.
#pragma once

#include "synth/klyMachine.h"
#include "synth/machines/StateVariableFilter.h"

namespace synth {

class klyPlugFilter : public klyMachine {
 public:
  // Mode 0 bypasses and freezes the filters; 1..4 are low, high, band and
  // notch. Bytes above 4 bypass like mode 0.
  enum Param { kMode, kCutoff, kResonance, kParamCount };

  explicit klyPlugFilter(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

  const StateVariableFilter& LeftFilter() const { return left_; }
  const StateVariableFilter& RightFilter() const { return right_; }

 private:
  uint8_t params_[kParamCount] = {};
  StateVariableFilter left_, right_;
};

}  // namespace synth

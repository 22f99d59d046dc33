// Wave folder: after a drive gain, whatever exceeds the threshold is folded
// back along a triangle whose slope is the fold gain.
#pragma once

#include "synth/klyMachine.h"

namespace synth {

class klyPlugFoldback : public klyMachine {
 public:
  enum Param { kDrive, kThreshold, kFoldGain, kParamCount };

  explicit klyPlugFoldback(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

  // One sample through the transfer curve, for callers that shape single values.
  static float Fold(float x, float threshold, float foldGain);

 private:
  uint8_t params_[kParamCount] = {};
};

}  // namespace synth

// Static compression curve per sample: magnitudes above the threshold are
// divided down by the ratio, then everything gets the output gain. There is
// no envelope follower, so it acts as a soft limiter with make-up gain.
#pragma once

#include "synth/klyMachine.h"

namespace synth {

class klyPlugCompressor : public klyMachine {
 public:
  // A ratio byte of 0 would send every sample above the threshold to
  // infinity; it acts as ratio 1, the gentlest valid ratio.
  enum Param { kThreshold, kRatio, kGain, kParamCount };

  explicit klyPlugCompressor(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

 private:
  uint8_t params_[kParamCount] = {};
};

}  // namespace synth

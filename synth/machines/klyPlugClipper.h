// Hard clipper: a drive gain, then a symmetric cut at the threshold.
#pragma once

#include "synth/klyMachine.h"

namespace synth {

class klyPlugClipper : public klyMachine {
 public:
  enum Param { kDrive, kThreshold, kParamCount };

  explicit klyPlugClipper(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

 private:
  uint8_t params_[kParamCount] = {};
};

}  // namespace synth

// Hard clipper: a drive gain, then a symmetric cut at the threshold.
#pragma once

#include <memory>

#include "synth/klyMachine.h"

namespace synth {

class klyPlugClipper : public klyMachine {
 public:
  enum Param { kDrive, kThreshold, kParamCount };

  explicit klyPlugClipper(const MachineBlock& block);
  // The create function of this type's row in the machine type table.
  static std::unique_ptr<klyMachine> Create(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

 private:
  uint8_t params_[kParamCount] = {};
};

}  // namespace synth

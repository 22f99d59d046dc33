// Eight feedback combs in parallel, mixed with the dry signal. Each comb line
// carries both channels in turn (left, then right, within a frame), so its
// delay is about half its length in frames and the channels bleed into each
// other.
#pragma once

#include <array>
#include <vector>

#include "synth/klyMachine.h"

namespace synth {

class klyPlugReverb : public klyMachine {
 public:
  enum Param { kDry, kWet, kFeedback, kCombBlend, kUnused, kParamCount };
  static constexpr int kCombCount = 8;
  static constexpr std::array<int32_t, kCombCount> kCombLengths = {1116, 1139, 1188, 1211, 1277, 1300, 1356, 1379};

  explicit klyPlugReverb(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

 private:
  float CombStep(int comb, float input, float feedback, float blend);

  uint8_t params_[kParamCount] = {};
  std::array<std::vector<float>, kCombCount> lines_;
  std::array<int32_t, kCombCount> indexes_ = {};
};

}  // namespace synth

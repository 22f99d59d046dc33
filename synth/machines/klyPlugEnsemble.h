// Multi-line stereo chorus with feedback: up to six modulated delay lines
// per channel with staggered base delays, the right channel's sweep shifted
// in phase. Every line adds its own copy of the dry input, so the dry level
// grows with the number of lines.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "synth/klyMachine.h"

namespace synth {

struct EnsembleLine {
  static constexpr int32_t kFrames = 88200;
  std::vector<float> samples = std::vector<float>(kFrames, 0.0f);
  int32_t write = 0;
  double phase = 0;  // modulation phase, radians
};

class klyPlugEnsemble : public klyMachine {
 public:
  enum Param {
    kDry,  // per line
    kWet,
    kBaseDelay,  // up to 0.32 s, each further line 141.12 samples shorter
    kDepth,      // share of the line's base delay swept by the modulation
    kFeedback,
    kRate,
    kStereoOffset,
    kLines,  // per channel; 0 silences the output, above kMaxLines acts as kMaxLines
    kParamCount
  };
  static constexpr int kMaxLines = 6;

  explicit klyPlugEnsemble(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

 private:
  uint8_t params_[kParamCount] = {};
  // Line 2k serves voice k of the left channel, 2k + 1 voice k of the right.
  std::array<EnsembleLine, 2 * kMaxLines> lines_;
};

}  // namespace synth

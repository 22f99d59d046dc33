// Stereo reverb of eight parallel damped comb filters into four series
// all-pass filters. Each channel has its own comb bank fed by its own
// input, so the channels never mix. The all-pass filters borrow the
// lengths and position counters of combs 0..3, which advance those four
// counters twice per frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "synth/klyMachine.h"

namespace synth {

class klyPlugFreeverb : public klyMachine {
 public:
  enum Param { kDry, kWet, kRoomSize, kDamping, kAllPassFeedback, kParamCount };
  static constexpr int kCombCount = 8;
  static constexpr int kAllPassCount = 4;
  static constexpr std::array<int32_t, kCombCount> kCombLengths = {1557, 1617, 1491, 1422, 1277, 1356, 1188, 1116};

  explicit klyPlugFreeverb(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

 private:
  // A line is only ever read below its comb's length, so it holds exactly
  // that many samples: the whole reverb then stays in cache.
  struct Channel {
    std::array<std::vector<float>, kCombCount> comb;
    std::array<std::vector<float>, kAllPassCount> allPass;
    std::array<float, kCombCount> damped{};  // damping low-pass state per comb
  };

  uint8_t params_[kParamCount] = {};
  std::array<Channel, 2> channels_;
  std::array<int32_t, kCombCount> positions_{};  // shared by both channels
};

}  // namespace synth

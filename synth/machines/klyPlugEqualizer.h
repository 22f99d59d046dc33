// Three-band equalizer: low, mid and high stages in series, each a
// state-variable filter whose band is added (boost) or crossfaded away
// (cut). Left and right samples run through one chain of filter states in
// buffer order, so the channels are not independent.
#pragma once

#include "synth/klyMachine.h"
#include "synth/machines/StateVariableFilter.h"

namespace synth {

class klyPlugEqualizer : public klyMachine {
 public:
  // Gains: 128 neutral, below cuts, above boosts up to 20 times the band.
  enum Param {
    kLowGain,
    kMidGain,
    kHighGain,
    kLowCutoff,  // byte x 2 Hz
    kLowResonance,
    kMidCutoff,  // byte / 255 x 44100
    kMidResonance,
    kHighCutoff,  // byte / 255 x 44100
    kHighResonance,
    kParamCount
  };

  explicit klyPlugEqualizer(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

  const StateVariableFilter& LowFilter() const { return low_; }
  const StateVariableFilter& MidFilter() const { return mid_; }
  const StateVariableFilter& HighFilter() const { return high_; }

 private:
  struct Stage {
    float boost = 0;  // band multiplier when the gain is above neutral
    float cut = 0;    // crossfade toward the unfiltered input otherwise
    bool boosting = false;
    int boostMode = 0, cutMode = 0;
  };
  static Stage MakeStage(uint8_t gain, int boostMode, int cutMode);
  static float Run(StateVariableFilter& filter, const Stage& stage, float v);

  uint8_t params_[kParamCount] = {};
  StateVariableFilter low_, mid_, high_;
};

}  // namespace synth

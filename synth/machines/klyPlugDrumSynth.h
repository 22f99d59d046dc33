// Percussion generator with three independently triggered voices: a tone
// (a sine whose pitch falls along a curve), white noise, and a blend of a
// falling sine with noise. Mono, written to both channels.
//
// Length bytes are in 1/256 s. A length of 0 makes that envelope end after
// its first frame: the voice sounds for one frame (or, for a pitch envelope,
// jumps straight to its end pitch).
#pragma once

#include "synth/klyMachine.h"

namespace synth {

class DspTables;

class klyPlugDrumSynth : public klyMachine {
 public:
  enum Param {
    kToneSweep,
    kToneEndPitch,
    kTonePitchLength,
    kTonePitchShape,
    kToneAmpLength,
    kToneAmpShape,
    kBlendStartPitch,
    kBlendToneShare,
    kBlendPitchLength,
    kBlendPitchShape,
    kBlendAmpLength,
    kBlendAmpShape,
    kNoiseAmpLength,
    kNoiseAmpShape,
    kToneTrigger,
    kBlendTrigger,
    kNoiseTrigger,
    kParamCount
  };

  explicit klyPlugDrumSynth(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

 private:
  struct Envelope {
    float position = 0.0f;
    float rate = 0.0f;
    bool Running() const { return position <= 1.0f; }
  };
  struct Voice {
    float amplitude = 0.0f;
    float phase = 0.0f;
    Envelope pitch;
    Envelope amp;
  };

  void ConsumeTriggers();

  DspTables* tables_;
  uint8_t params_[kParamCount] = {};
  Voice tone_;
  Voice blend_;
  float blendToneShare_ = 0.0f;
  Voice noise_;  // only its amplitude envelope is used
};

}  // namespace synth

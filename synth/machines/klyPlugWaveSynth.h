// Polyphonic unison wave synthesizer. Each note column owns two voices:
// without glide a new note releases the sounding voice and starts the other,
// so the old note's release overlaps the new attack; with glide the
// sounding voice slides to the new pitch instead.
#pragma once

#include <cstdint>

#include "synth/klyMachine.h"
#include "synth/machines/NoteFrequencyTable.h"
#include "synth/machines/VoiceColumns.h"
#include "synth/machines/WaveSynthVoice.h"

namespace synth {

class klyPlugWaveSynth : public klyMachine {
 public:
  enum Param {
    kCopies,  // unison copies, 1..32 (others are clamped)
    kOsc1Waveform,
    kOsc1Level,
    kOsc1Transpose,
    kOsc2Waveform,
    kOsc2Level,
    kOsc2Transpose,
    kOsc3Waveform,
    kOsc3Level,
    kOsc3Transpose,
    kDetune,
    kFilterType,
    kCutoff,
    kFilterQ,
    kAmpAttack,
    kAmpDecay,
    kAmpSustain,
    kAmpSustainTime,
    kAmpRelease,
    kFilterAttack,
    kFilterDecay,
    kFilterSustain,
    kFilterSustainTime,
    kFilterRelease,
    kFilterEnvelopeDepth,
    kLfoRate,
    kLfoDepth,
    kGlide,
    kStereoSpread,
    kParamCount  // note bytes follow, one per column
  };
  explicit klyPlugWaveSynth(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

  int Columns() const { return columns_.Count(); }
  const WaveSynthVoice& Voice(int i) const { return columns_[i]; }
  const uint8_t* Params() const { return params_; }

 private:
  uint8_t params_[kParamCount] = {};
  NoteFrequencyTable notes_;
  VoiceColumns<WaveSynthVoice> columns_;
};

}  // namespace synth

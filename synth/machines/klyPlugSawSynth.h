// Polyphonic subtractive instrument. Every note column owns two voices, so a
// new note can start while the column's previous note is still releasing.
//
// Only the filter modes 1..4 filter; 0 and any byte above 4 leave the mix
// unfiltered. Note columns beyond 10 are carried in the track but not played.
#pragma once

#include <array>

#include "synth/klyMachine.h"
#include "synth/machines/NoteFrequencyTable.h"
#include "synth/machines/SawSynthVoice.h"

namespace synth {

class klyPlugSawSynth : public klyMachine {
 public:
  enum Param {
    kTranspose,
    kDetune,
    kAttack,
    kDecay,
    kSustainLevel,
    kSustainTime,
    kRelease,
    kFilterMode,
    kCutoff,
    kResonance,
    kFilterEnvLength,
    kFilterEnvShape,
    kFilterEnvDepth,
    kParamCount
  };
  static constexpr int kMaxColumns = 10;

  explicit klyPlugSawSynth(const MachineBlock& block);
  // The voices point at this machine's parameters.
  klyPlugSawSynth(const klyPlugSawSynth&) = delete;
  klyPlugSawSynth& operator=(const klyPlugSawSynth&) = delete;
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

  static bool FilterModeIsOn(uint8_t mode) { return mode >= 1 && mode <= 4; }

  int Columns() const { return columns_; }
  const SawSynthVoice& Voice(int i) const { return voices_[i]; }
  bool VoiceFlaggedActive(int i) const { return flaggedActive_[i]; }

 private:
  void Dispatch(int column);

  uint8_t params_[kParamCount] = {};
  int columns_ = 0;
  std::array<uint8_t, kMaxColumns> pending_ = {};
  NoteFrequencyTable notes_;
  std::array<SawSynthVoice, 2 * kMaxColumns> voices_;
  std::array<bool, 2 * kMaxColumns> flaggedActive_ = {};
};

}  // namespace synth

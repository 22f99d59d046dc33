// Granular sampler: clouds of short grains read from one bank wave. The
// song block carries a header before its track (GranularHeader: loop mode
// and grain direction, root key, the wave's bank offset, loop start and
// end). Each note column owns two voices that alternate from note to note.
// Without a readable wave the machine is silent and reports no output.
#pragma once

#include <cstdint>
#include <vector>

#include "synth/klyMachine.h"
#include "synth/machines/GranularVoice.h"
#include "synth/machines/NoteFrequencyTable.h"
#include "synth/machines/VoiceColumns.h"

namespace synth {

class klyPlugGranular : public klyMachine {
 public:
  enum Param {
    kInterval,  // samples between grain starts
    kCentre,    // grain centre, as a share of the wave
    kPositionSpread,
    kGain,
    kGainSpread,
    kPanSpread,
    kPitchSpread,
    kGrainAttack,
    kGrainDecay,
    kGrainSustain,
    kGrainSustainTime,
    kGrainRelease,
    kVoiceAttack,
    kVoiceDecay,
    kVoiceSustain,
    kVoiceSustainTime,
    kVoiceRelease,
    kParamCount  // note bytes follow, one per column
  };
  // Interpolation needs two samples; a shorter wave counts as none.
  static constexpr int64_t kShortestWave = 2;

  explicit klyPlugGranular(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

  bool HasWave() const { return wave_.samples != nullptr; }
  const GranularHeader& HeaderFields() const { return header_; }
  int Columns() const { return columns_.Count(); }
  const GranularVoice& Voice(int i) const { return columns_[i]; }

 private:
  GranularHeader header_;
  std::vector<int16_t> samples_;
  GranularWave wave_;
  uint8_t params_[kParamCount] = {};
  NoteFrequencyTable notes_;
  VoiceColumns<GranularVoice> columns_;
};

}  // namespace synth

// One voice of the saw synthesizer: two band-limited saws (the second
// detuned), a state-variable filter swept by a one-shot envelope, and a
// linear attack / decay / timed sustain / release amplitude envelope. The
// voice reads the machine's current parameters at note-on and every block.
#pragma once

#include <cstdint>

#include "synth/machines/BlitSawOscillator.h"
#include "synth/machines/StateVariableFilter.h"

namespace synth {

class DspTables;
class NoteFrequencyTable;

class SawSynthVoice {
 public:
  SawSynthVoice() = default;
  SawSynthVoice(const uint8_t* machineParams, const NoteFrequencyTable* notes, const DspTables* tables);

  // 255 starts the release; any other note byte starts a note.
  void SetNote(uint8_t note);
  // Moves the voice to its release from its current level, unless it is
  // already releasing.
  void StartRelease();
  // Adds `frames` frames of the voice to `buffer`; clears the active flag
  // when the release ends, leaving the rest of the block untouched.
  int32_t Render(float* buffer, int32_t frames, float level);

  bool Active() const { return active_; }
  uint32_t ReleaseCounter() const { return releaseCounter_; }

 private:
  float NextGain(uint32_t attack, uint32_t decay, uint32_t sustainTime, uint32_t release, float sustain, bool& ended);

  const uint8_t* params_ = nullptr;
  const NoteFrequencyTable* notes_ = nullptr;
  const DspTables* tables_ = nullptr;
  float increment1_ = 0.0f;
  float increment2_ = 0.0f;
  float filterEnvPosition_ = 0.0f;
  float envelopeLevel_ = 0.0f;
  uint32_t attackCounter_ = 0;
  uint32_t decayCounter_ = 0;
  uint32_t sustainCounter_ = 0;
  uint32_t releaseCounter_ = 0;
  uint32_t releaseLength_ = 0;  // the length the running release was started with
  bool active_ = false;
  StateVariableFilter filter_;
  BlitSawOscillator oscillator1_;
  BlitSawOscillator oscillator2_;
};

}  // namespace synth

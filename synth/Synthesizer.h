// The program-wide synthesizer as an engine: song in, samples out. It loads a
// song into machines, sequences its rows and mixes blocks along its
// connections; a driver (the music player's audio thread, an offline render)
// decides when and how many frames it renders. No threads, no clock, no
// output: everything here runs on whichever thread drives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "synth/SongReader.h"
#include "synth/klyMachine.h"
#include "synth/machines/DspTables.h"
#include "synth/SampleRate.h"

namespace synth {

// Makes the machine for one block; CreateMachine in the program, recording
// fixtures in tests.
using MachineCreator = std::function<std::unique_ptr<klyMachine>(const MachineBlock&)>;

class Synthesizer {
 public:
  static constexpr int32_t kMaxBlockFrames = kSampleRate;  // one second
  static constexpr int32_t kMixBufferFrames = 88200;
  static constexpr int32_t kStartMasterVolume = 254;

  Synthesizer();
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;

  // ---- Song loading -------------------------------------------------------

  // Builds the shared tables (drawing the noise from `random`), reads the
  // song and creates its machines (which draw their start phases from it
  // too), so `random` goes on where the scene set-up left it. The bytes must
  // stay alive and unchanged while the synthesizer runs. On a malformed song
  // returns false with a message naming the offset and field, and leaves a
  // silent song in place so a driver's clock still runs.
  bool LoadSong(const uint8_t* song, size_t size, platform::Random& random, std::string* error = nullptr,
                const MachineCreator& creator = {});
  // Bank for sampled machines of the next LoadSong; may be null.
  void SetBankWaveReader(const BankWaveReader* bank) { bank_ = bank; }
  void AllocateMixBuffers();

  // ---- Sequencer and mixer -------------------------------------------------

  void RowTick();
  // Renders `frames` (1 .. 44100) into output (2 * frames floats).
  void RenderBlock(float* output, int32_t frames);
  void ClearMixBuffers(int32_t floatCount);
  static void MixAdd(const float* source, float* destination, float gain, int32_t floatCount);

  // The driving rule, split so a driver can convert a block before the row
  // tick that may change masterVolume: RenderNext renders
  // n = min(framesLeftInRow, wanted) frames into output (none when n is 0)
  // and returns n; FinishFrames(n) then counts them and ticks at the row end.
  int32_t RenderNext(float* output, int32_t wanted);
  void FinishFrames(int32_t frames);

  // masterVolume * s * 127 in single precision, truncated, clamped to 16 bits.
  void ConvertToPcm16(const float* source, int16_t* destination, int32_t count) const;

  // ---- Read-only views (tools, tests) --------------------------------------

  const SongLayout& Layout() const { return layout_; }
  klyMachine* Machine(int32_t index) const;
  DspTables& Tables() { return tables_; }
  const float* MixBuffer(int32_t index) const { return mixBuffers_[size_t(index)].data(); }
  bool Fed(int32_t index) const { return fed_[size_t(index)] != 0; }

  int32_t Tempo() const { return tempo_; }
  int32_t RowsPerBeat() const { return rowsPerBeat_; }
  int32_t SamplesPerRow() const { return samplesPerRow_; }
  int32_t FramesLeftInRow() const { return framesLeftInRow_; }
  int32_t RowCounter() const { return rowCounter_; }
  int32_t MasterVolume() const { return masterVolume_; }

 private:
  void LoadSilentSong();
  // Sequencer state as a freshly loaded song starts it.
  void ResetSequencer();
  bool IsRendered(int32_t machine) const;

  DspTables tables_;
  const BankWaveReader* bank_ = nullptr;
  std::vector<uint8_t> silentSong_;
  SongLayout layout_;
  std::vector<std::unique_ptr<klyMachine>> machines_;

  int32_t tempo_ = 0;
  int32_t rowsPerBeat_ = 0;
  int32_t samplesPerRow_ = 0;
  int32_t framesLeftInRow_ = 0;
  int32_t rowCounter_ = 0;
  int32_t masterVolume_ = kStartMasterVolume;

  std::vector<std::vector<float>> mixBuffers_;
  std::vector<int32_t> fed_;
};

}  // namespace synth

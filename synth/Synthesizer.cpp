/*
 * Turns a loaded song into blocks of stereo floats, row by row. LoadSong fills layout_, machines_,
 * mixBuffers_ and fed_, which share one machine index, and index 0 is the bus whose buffer becomes
 * the output. A driver then alternates RenderNext, which stops at the row end, with FinishFrames,
 * which counts the frames down and calls RowTick once the row is used up. ConvertToPcm16 belongs
 * between the two, because a tick may change the volume it reads.
 */
#include "synth/Synthesizer.h"

#include <algorithm>
#include <cstring>

#include "synth/MachineFactory.h"
#include "synth/MachineTypes.h"

namespace synth {

Synthesizer::Synthesizer() { LoadSilentSong(); }

void Synthesizer::LoadSilentSong() {
  // Just the master bus at the tempo of a typical song: rows keep coming, so
  // a driver's clock runs even when there is nothing to hear.
  silentSong_ = {'V', 'E', 'L', 0, 126, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  std::string ignored;
  // The bytes are kept in a member because a song must stay alive for as long as its layout is in
  // use.
  ReadSongLayout(silentSong_.data(), silentSong_.size(), layout_, ignored);
  machines_.clear();
  machines_.resize(size_t(layout_.machineCount));
  ResetSequencer();
  AllocateMixBuffers();
}

void Synthesizer::ResetSequencer() {
  tempo_ = layout_.tempo;
  rowsPerBeat_ = layout_.rowsPerBeat;
  samplesPerRow_ = synth::SamplesPerRow(tempo_, rowsPerBeat_);
  // With no frames left, the first RenderNext returns 0 and the FinishFrames after it ticks, so
  // row 0 is applied before anything is rendered.
  framesLeftInRow_ = 0;
  rowCounter_ = 0;
  masterVolume_ = kStartMasterVolume;
}

bool Synthesizer::LoadSong(const uint8_t* song, size_t size, platform::Random& random, std::string* error,
                           const MachineCreator& creator) {
  // Drawn before the machines are created, which fixes the order of draws from `random`. It also
  // runs before the song is checked, so a rejected song has advanced `random` too.
  tables_.BuildAll(random);
  SongLayout layout;
  std::string message;
  if (song == nullptr || !ReadSongLayout(song, size, layout, message)) {
    if (error) *error = song ? message : "no song data";
    LoadSilentSong();
    return false;
  }
  layout_ = std::move(layout);
  ResetSequencer();

  machines_.clear();
  machines_.resize(size_t(layout_.machineCount));
  for (int32_t i = 0; i < layout_.machineCount; ++i) {
    MachineEntry& entry = layout_.machines[size_t(i)];
    // A skipped entry leaves a null slot, which keeps machine indices equal to layout indices.
    // Code that walks machines_ has to test for null.
    if (entry.type == kMasterBus || !TypeInfo(entry.type).hasBlock) continue;
    entry.block.tables = &tables_;
    entry.block.bank = bank_;
    entry.block.random = &random;
    machines_[size_t(i)] = creator ? creator(entry.block) : CreateMachine(entry.block);
  }
  AllocateMixBuffers();
  return true;
}

void Synthesizer::AllocateMixBuffers() {
  // Every index gets a buffer, the master bus and empty slots included, so a
  // connection may name any machine.
  size_t count = size_t(layout_.machineCount);
  mixBuffers_.resize(count);
  for (auto& buffer : mixBuffers_) buffer.resize(size_t(2) * kMixBufferFrames);
  fed_.resize(count);
  ClearMixBuffers(2 * kMixBufferFrames);
}

klyMachine* Synthesizer::Machine(int32_t index) const {
  if (index < 0 || size_t(index) >= machines_.size()) return nullptr;
  return machines_[size_t(index)].get();
}

void Synthesizer::RowTick() {
  for (int32_t i = 1; i < layout_.machineCount; ++i)
    if (klyMachine* m = machines_[size_t(i)].get()) m->AdvanceRow();
  // Once the master rows run out, tempo, rows per beat and volume hold their last values while the
  // machines keep advancing.
  if (rowCounter_ < layout_.masterRows) {
    uint8_t volume = layout_.masterVolume[rowCounter_];
    uint8_t rowsPerBeat = layout_.masterRowsPerBeat[rowCounter_];
    uint8_t tempo = layout_.masterTempo[rowCounter_];
    if (volume != kKeepValue) masterVolume_ = volume;
    if (rowsPerBeat != kKeepValue) rowsPerBeat_ = rowsPerBeat;
    if (tempo != kKeepValue) tempo_ = tempo;
    samplesPerRow_ = synth::SamplesPerRow(tempo_, rowsPerBeat_);
  }
  // Counted after the row is applied, so the counter is one ahead while a row sounds: it reads 1
  // during row 0. IsRendered compares against this advanced value.
  ++rowCounter_;
  framesLeftInRow_ = samplesPerRow_;
}

void Synthesizer::ClearMixBuffers(int32_t floatCount) {
  for (auto& buffer : mixBuffers_) std::fill_n(buffer.data(), floatCount, 0.0f);
  std::fill(fed_.begin(), fed_.end(), 0);
}

void Synthesizer::MixAdd(const float* source, float* destination, float gain, int32_t floatCount) {
  // Double precision keeps many quiet inputs summed into one bus exact enough
  // that the order of connections does not colour the mix.
  double g = gain;
  for (int32_t k = 0; k < floatCount; ++k) destination[k] = float(double(destination[k]) + double(source[k]) * g);
}

// An instrument inside its row range (both ends included) and a kAlways type render even without
// input. Anything else renders only if a machine earlier in this block has fed it, so the answer
// depends on how far RenderBlock has got.
bool Synthesizer::IsRendered(int32_t d) const {
  if (!machines_[size_t(d)]) return false;
  uint8_t type = layout_.types[d];
  const MachineEntry& entry = layout_.machines[size_t(d)];
  if (IsInstrumentType(type) && entry.block.startRow <= rowCounter_ && rowCounter_ <= entry.block.endRow) return true;
  if (TypeInfo(type).rule == RenderRule::kAlways) return true;
  return fed_[size_t(d)] != 0;
}

void Synthesizer::RenderBlock(float* output, int32_t frames) {
  int32_t floats = 2 * frames;
  ClearMixBuffers(floats);
  // processOrder has one entry fewer than there are machines. A source must come before its
  // destinations in it, or they would be processed without its sound.
  for (int32_t p = 0; p + 1 < layout_.machineCount; ++p) {
    int32_t d = layout_.processOrder[p];
    if (!IsRendered(d)) continue;
    float* buffer = mixBuffers_[size_t(d)].data();
    // A machine that returns 0 is neither mixed nor marks its destinations as fed, so an effect
    // with no other input is skipped as well.
    if (machines_[size_t(d)]->Process(buffer, frames, 1.0f) == 0) continue;
    for (int32_t j = 0; j < layout_.connectionCount; ++j) {
      Connection c = layout_.ConnectionAt(j);
      if (c.source != d) continue;
      // The gain byte maps 0..255 to 0..1, for example 51 gives 0.2. Connections that share a
      // destination add up in its buffer.
      MixAdd(buffer, mixBuffers_[c.destination].data(), float(c.gainByte / 255.0), floats);
      fed_[c.destination] = 1;
    }
  }
  std::memcpy(output, mixBuffers_[0].data(), sizeof(float) * size_t(floats));
}

int32_t Synthesizer::RenderNext(float* output, int32_t wanted) {
  // With 100 frames left in the row and 132 wanted, this renders 100; the driver asks for the
  // other 32 after the tick. A negative `wanted` renders nothing and returns 0.
  int32_t n = std::min(framesLeftInRow_, std::min(wanted, kMaxBlockFrames));
  if (n > 0) RenderBlock(output, n);
  return std::max(n, 0);
}

void Synthesizer::FinishFrames(int32_t frames) {
  framesLeftInRow_ -= frames;
  // A count of 0 matters too: it changes nothing in mid-row, but ticks when no frames are left,
  // which is how the first row starts.
  if (framesLeftInRow_ <= 0) RowTick();
}

void Synthesizer::ConvertToPcm16(const float* source, int16_t* destination, int32_t count) const {
  float volume = float(masterVolume_);
  for (int32_t k = 0; k < count; ++k) {
    // At the starting volume of 254 a sample of 1.0 becomes 32258, and 1.5 becomes 48387 and is
    // clamped. The range is tested while still in float, because casting an out-of-range float to
    // an integer is undefined.
    float v = volume * source[k] * 127.0f;
    int32_t s;
    if (v >= 32767.0f)
      s = 32767;
    else if (v <= -32768.0f)
      s = -32768;
    else if (v == v)
      s = int32_t(v);
    else
      s = 0;  // NaN from a machine gone wrong: silence, not a click
    destination[k] = int16_t(s);
  }
}

}  // namespace synth

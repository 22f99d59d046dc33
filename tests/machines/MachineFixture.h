// Song blocks built from row-major test tracks, and helpers that drive a
// machine the way the sequencer does: AdvanceRow, then blocks of frames.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "synth/MachineTypes.h"
#include "synth/klyMachine.h"

namespace machines_test {

using Row = std::vector<uint8_t>;
using Frames = std::vector<float>;  // interleaved left, right

// Owns the bytes a block points into. Cells a row leaves out are "keep"
// (255) for fixed parameters and "no note" (0) for note columns.
class Block {
 public:
  Block(uint8_t type, const std::vector<Row>& rows, int noteColumns = 0,
        const std::vector<uint8_t>& header = {}, const synth::BankWaveReader* bank = nullptr) {
    const int params = synth::ParamsPerRow(type, noteColumns);
    const int fixed = synth::TypeInfo(type).fixedParams;
    const int count = static_cast<int>(rows.size());
    bytes_ = header;
    const size_t trackAt = bytes_.size();
    bytes_.resize(trackAt + size_t(count) * params);
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < params; ++j)
        bytes_[trackAt + i + size_t(j) * count] =
            j < int(rows[i].size()) ? rows[i][j] : (j < fixed ? 255 : 0);
    block_.type = type;
    block_.endRow = 65535;
    block_.trackRows = count;
    block_.noteColumns = noteColumns;
    block_.paramsPerRow = params;
    block_.body = bytes_.data();
    block_.bodySize = bytes_.size();
    block_.track = bytes_.data() + trackAt;
    block_.bank = bank;
    if (type == synth::kGranular && header.size() >= synth::GranularHeader::kBytes)
      block_.granular = synth::GranularHeader::Parse(bytes_.data());
    if (type == synth::kGsmSampler) block_.samples = synth::ReadGsmSampleList(bytes_.data(), trackAt);
  }
  const synth::MachineBlock& operator*() const { return block_; }

 private:
  std::vector<uint8_t> bytes_;
  synth::MachineBlock block_;
};

template <class M>
std::unique_ptr<M> Make(uint8_t type, const std::vector<Row>& rows, int noteColumns = 0,
                        const std::vector<uint8_t>& header = {},
                        const synth::BankWaveReader* bank = nullptr) {
  Block block(type, rows, noteColumns, header, bank);
  return std::make_unique<M>(*block);
}

inline Frames Silence(size_t frames) { return Frames(2 * frames, 0.0f); }

inline Frames Impulse(size_t frames, float left, float right) {
  Frames f = Silence(frames);
  f[0] = left;
  f[1] = right;
  return f;
}

// Runs `input` through the machine in blocks of at most `blockFrames`.
inline Frames Feed(synth::klyMachine& m, Frames input, int32_t blockFrames = 4096) {
  const int32_t frames = static_cast<int32_t>(input.size() / 2);
  for (int32_t at = 0; at < frames; at += blockFrames)
    m.Process(input.data() + 2 * at, std::min(blockFrames, frames - at), 1.0f);
  return input;
}

// A bank of named waves at made-up offsets, standing in for the file.
class FixtureBank : public synth::BankWaveReader {
 public:
  void Add(uint32_t offset, std::vector<int16_t> samples) { waves_[offset] = std::move(samples); }
  bool ReadWave(uint32_t offset, std::vector<int16_t>& samples) const override {
    auto it = waves_.find(offset);
    if (it == waves_.end()) {
      samples.clear();
      return false;
    }
    samples = it->second;
    return true;
  }

 private:
  std::map<uint32_t, std::vector<int16_t>> waves_;
};

}  // namespace machines_test

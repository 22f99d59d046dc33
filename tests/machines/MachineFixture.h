// Song blocks built from row-major test tracks, and helpers that drive a
// machine the way the sequencer does: one AdvanceRow, then blocks of frames.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/Random.h"
#include "synth/MachineTypes.h"
#include "synth/klyMachine.h"
#include "synth/machines/DspTables.h"

namespace machines_test {

using Row = std::vector<uint8_t>;
using Frames = std::vector<float>;  // interleaved left, right

// Owns the bytes a block points into, and reads the header in front of the
// track into the block's records as the song reader does. Cells a row
// leaves out are "keep" (255) for fixed parameters and "no note" (0) for
// note columns.
class Block {
 public:
  Block(uint8_t type, const std::vector<Row>& rows, int noteColumns = 0, const std::vector<uint8_t>& header = {},
        const synth::BankWaveReader* bank = nullptr, synth::DspTables* tables = nullptr) {
    const int params = synth::ParamsPerRow(type, noteColumns);
    const int fixed = synth::TypeInfo(type).fixedParams;
    const int count = static_cast<int>(rows.size());
    bytes_ = header;
    const size_t trackAt = bytes_.size();
    bytes_.resize(trackAt + size_t(count) * params);
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < params; ++j)
        bytes_[trackAt + i + size_t(j) * count] = j < int(rows[i].size()) ? rows[i][j] : (j < fixed ? 255 : 0);
    block.type = type;
    block.endRow = 65535;
    block.trackRows = count;
    block.noteColumns = noteColumns;
    block.paramsPerRow = params;
    block.body = bytes_.data();
    block.bodySize = bytes_.size();
    block.track = bytes_.data() + trackAt;
    block.bank = bank;
    block.tables = tables;
    // The test thread's generator stands for the song loading's.
    block.random = &platform::ThreadRandom();
    if (type == synth::kGranular && header.size() >= synth::GranularHeader::kBytes)
      block.granular = synth::GranularHeader::Parse(bytes_.data());
    if (type == synth::kGsmSampler) block.samples = synth::ReadGsmSampleList(bytes_.data(), trackAt);
  }
  // The block points into this object's bytes.
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  const synth::MachineBlock& operator*() const { return block; }

  synth::MachineBlock block;

 private:
  std::vector<uint8_t> bytes_;
};

// `header` goes before the column-major copy of `rows` (the GSM sample list).
inline std::unique_ptr<Block> MakeBlock(uint8_t type, const std::vector<Row>& rows, int noteColumns,
                                        synth::DspTables* tables, const std::vector<uint8_t>& header = {}) {
  return std::make_unique<Block>(type, rows, noteColumns, header, nullptr, tables);
}

template <class M>
std::unique_ptr<M> Make(uint8_t type, const std::vector<Row>& rows, int noteColumns = 0,
                        const std::vector<uint8_t>& header = {}, const synth::BankWaveReader* bank = nullptr) {
  Block block(type, rows, noteColumns, header, bank);
  return std::make_unique<M>(*block);
}

// A machine with the bytes it was built from, its first row applied.
template <typename M>
struct Loaded {
  std::unique_ptr<Block> bytes;
  std::unique_ptr<M> machine;
};

template <typename M>
Loaded<M> Load(uint8_t type, const std::vector<Row>& rows) {
  Loaded<M> l;
  l.bytes = MakeBlock(type, rows, 0, nullptr);
  l.machine = std::make_unique<M>(l.bytes->block);
  l.machine->AdvanceRow();
  return l;
}

// Tables as a song load builds them, from a fixed seed.
inline std::unique_ptr<synth::DspTables> MakeTables() {
  platform::Srand(1);
  auto t = std::make_unique<synth::DspTables>();
  t->BuildAll(platform::ThreadRandom());
  return t;
}

// A machine over a block of `rows` on tables as a song load builds them; the
// tables and bytes live as long as the machine reads them.
template <class M>
struct OnTables {
  std::unique_ptr<synth::DspTables> tables = MakeTables();
  std::unique_ptr<Block> bytes;
  std::unique_ptr<M> machine;
  OnTables(uint8_t type, const std::vector<Row>& rows, int noteColumns, const std::vector<uint8_t>& header = {})
      : bytes(MakeBlock(type, rows, noteColumns, tables.get(), header)), machine(std::make_unique<M>(bytes->block)) {}
};

inline Frames Silence(size_t frames) { return Frames(2 * frames, 0.0f); }

inline Frames Impulse(size_t frames, float left, float right) {
  Frames f = Silence(frames);
  f[0] = left;
  f[1] = right;
  return f;
}

// A reproducible, broadband test signal in -1..1, different per channel.
inline Frames Noise(size_t frames, uint32_t seed = 7) {
  Frames f(2 * frames);
  for (float& x : f) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  }
  return f;
}

inline float MaxAbs(const Frames& f, size_t from = 0, size_t to = SIZE_MAX, int channel = -1) {
  float m = 0;
  for (size_t i = from * 2; i < std::min(to * 2, f.size()); ++i)
    if (channel < 0 || int(i & 1) == channel) m = std::max(m, std::fabs(f[i]));
  return m;
}

// Runs `input` through the machine in blocks of at most `blockFrames`.
inline Frames Feed(synth::klyMachine& m, Frames input, int32_t blockFrames = 4096) {
  const int32_t frames = static_cast<int32_t>(input.size() / 2);
  for (int32_t at = 0; at < frames; at += blockFrames)
    m.Process(input.data() + 2 * at, std::min(blockFrames, frames - at), 1.0f);
  return input;
}

// Interleaved stereo frames with access by channel.
struct Stereo {
  std::vector<float> samples;
  explicit Stereo(size_t frames, float left = 0.0f, float right = 0.0f) : samples(2 * frames) {
    for (size_t i = 0; i < frames; ++i) {
      samples[2 * i] = left;
      samples[2 * i + 1] = right;
    }
  }
  size_t Frames() const { return samples.size() / 2; }
  float& L(size_t i) { return samples[2 * i]; }
  float& R(size_t i) { return samples[2 * i + 1]; }
  float* data() { return samples.data(); }
};

inline int32_t Render(synth::klyMachine& m, Stereo& s, float level = 1.0f) {
  return m.Process(s.data(), static_cast<int32_t>(s.Frames()), level);
}

// A left-channel ramp (frame k carries k) with the right channel at -k.
inline Stereo Ramp(size_t frames, float scale = 1.0f) {
  Stereo s(frames);
  for (size_t k = 0; k < frames; ++k) {
    s.L(k) = float(k) * scale;
    s.R(k) = -float(k) * scale;
  }
  return s;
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

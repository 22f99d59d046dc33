// Builds machine blocks from row-major test tracks and drives machines the
// way the sequencer does: one AdvanceRow, then any number of blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Random.h"
#include "synth/MachineTypes.h"
#include "synth/klyMachine.h"
#include "synth/machines/DspTables.h"

namespace machines2_test {

using Row = std::vector<uint8_t>;

// Owns the song bytes a block points into.
struct BlockBytes {
  std::vector<uint8_t> body;
  synth::MachineBlock block;
};

// `header` goes before the column-major copy of `rows` (the GSM sample list).
inline std::unique_ptr<BlockBytes> MakeBlock(uint8_t type, const std::vector<Row>& rows,
                                             int noteColumns, synth::DspTables* tables,
                                             const std::vector<uint8_t>& header = {}) {
  auto b = std::make_unique<BlockBytes>();
  const int params = synth::ParamsPerRow(type, noteColumns);
  const int count = static_cast<int>(rows.size());
  b->body = header;
  const size_t trackAt = b->body.size();
  b->body.resize(trackAt + size_t(count) * params, 0);
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < params && j < int(rows[i].size()); ++j)
      b->body[trackAt + i + size_t(j) * count] = rows[i][j];
  synth::MachineBlock& m = b->block;
  m.type = type;
  m.endRow = 65535;
  m.trackRows = count;
  m.noteColumns = noteColumns;
  m.paramsPerRow = params;
  m.body = b->body.data();
  m.bodySize = b->body.size();
  m.track = b->body.data() + trackAt;
  m.tables = tables;
  if (type == synth::kGranular && header.size() >= synth::GranularHeader::kBytes)
    m.granular = synth::GranularHeader::Parse(b->body.data());
  if (type == synth::kGsmSampler) m.samples = synth::ReadGsmSampleList(b->body.data(), trackAt);
  return b;
}

// Tables as a song load builds them, from a fixed seed.
inline std::unique_ptr<synth::DspTables> MakeTables() {
  platform::Srand(1);
  auto t = std::make_unique<synth::DspTables>();
  t->BuildAll();
  return t;
}

// Interleaved stereo frames.
struct Stereo {
  std::vector<float> samples;
  explicit Stereo(size_t frames, float left = 0.0f, float right = 0.0f)
      : samples(2 * frames) {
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

}  // namespace machines2_test

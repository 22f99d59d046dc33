// Base of every synthesizer machine. The sequencer knows a machine only
// through AdvanceRow (once per row) and Process (once per rendered block).
//
// Writing a machine:
//   class klyPlugFilter : public klyMachine {
//    public:
//     explicit klyPlugFilter(const MachineBlock& block);
//     void AdvanceRow() override;
//     int32_t Process(float* buffer, int32_t frames, float level) override;
//   };
// The constructor passes the block to klyMachine, which copies the
// column-major track out of the song into row-major storage. AdvanceRow
// usually starts with ApplyNextRow (fixed parameters) or TakeNextRow (when
// the machine interprets note-column cells itself). Everything a machine
// needs during playback is allocated in its constructor: Process and
// AdvanceRow run on the audio thread and must not allocate. The machine
// then gets its row in the type table (MachineTypes.cpp), which makes the
// song reader, the factory and the song text know it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Random.h"
#include "synth/BlockHeaders.h"

namespace synth {

class DspTables;
class BankWaveReader;

// What the song reader hands to a machine constructor. Every pointer range
// here has already been checked against the song's length: a constructor may
// read [body, body + bodySize) and [track, track + trackRows * paramsPerRow)
// without further checks. The song bytes stay alive and unchanged for the
// machine's whole life.
struct MachineBlock {
  uint8_t type = 0;
  int32_t startRow = 0;
  int32_t endRow = 0;
  int32_t trackRows = 0;
  int32_t noteColumns = 0;         // the stored byte, also for types that ignore it
  int32_t paramsPerRow = 0;        // P, from the type table
  const uint8_t* body = nullptr;   // type-specific body, after the 7-byte prefix
  size_t bodySize = 0;             // whole body, header and track included
  const uint8_t* track = nullptr;  // column-major parameter track inside the body
  // The header in front of the track, read into records by the song reader.
  GranularHeader granular;  // granular sampler
  GsmSampleList samples;    // GSM sampler
  // Shared sine, noise and curve tables, already built for this song.
  DspTables* tables = nullptr;
  // Source of bank waves for sampled machines; null when the program has
  // none, in which case those machines stay silent.
  const BankWaveReader* bank = nullptr;
  // The song loading's generator, for what a machine draws as it is made
  // (the unison phases); set whenever a machine is made.
  platform::Random* random = nullptr;
};

// A machine's parameter rows, row-major, copied from the song at load.
class ParameterTrack {
 public:
  ParameterTrack() = default;
  // Reads exactly rows * paramsPerRow bytes: parameter j of row i is at
  // columnMajor[i + j * rows].
  ParameterTrack(const uint8_t* columnMajor, int32_t rows, int32_t paramsPerRow);

  int32_t Rows() const { return rows_; }
  int32_t ParamsPerRow() const { return paramsPerRow_; }
  const uint8_t* Row(int32_t i) const { return cells_.data() + size_t(i) * size_t(paramsPerRow_); }

 private:
  std::vector<uint8_t> cells_;
  int32_t rows_ = 0;
  int32_t paramsPerRow_ = 0;
};

// A track cell of a fixed parameter with this value leaves the parameter as it is.
constexpr uint8_t kKeepValue = 255;

class klyMachine {
 public:
  // Applies the next track row and reacts to what changed.
  virtual void AdvanceRow() = 0;
  // Renders or transforms `frames` interleaved stereo frames in place.
  // Returns non-zero when the buffer carries output to route onward.
  virtual int32_t Process(float* buffer, int32_t frames, float level) = 0;
  virtual ~klyMachine() = default;

  int32_t RowCursor() const { return rowCursor_; }
  int32_t RowCount() const { return rowCount_; }
  const ParameterTrack& Track() const { return track_; }

 protected:
  explicit klyMachine(const MachineBlock& block);

  // The row to apply now, advancing the cursor; null once the track is over.
  const uint8_t* TakeNextRow();

  // Copies the cells [0, count) of `row` that are not kKeepValue into
  // `current`. Returns a mask with bit j set for every parameter written
  // (count is at most 64).
  static uint64_t ApplyFixedCells(const uint8_t* row, uint8_t* current, int count);

  // TakeNextRow + ApplyFixedCells for the first `count` parameters; returns
  // 0 when the track is over or the row keeps everything.
  uint64_t ApplyNextRow(uint8_t* current, int count);

  int32_t rowCursor_ = 0;  // next row to apply
  int32_t rowCount_ = 0;
  ParameterTrack track_;
};

// The create function of a machine type's row in the type table: every
// machine is built from its block the same way.
template <class Machine>
std::unique_ptr<klyMachine> CreateMachineOf(const MachineBlock& block) {
  return std::make_unique<Machine>(block);
}

// Where sampled machines get their raw bank waves from. Implemented outside
// the pure synth (a file reader in the program, a fixture in tests).
class BankWaveReader {
 public:
  virtual ~BankWaveReader() = default;
  // Reads the u32 byte count at `offset` and that many bytes of 16-bit mono
  // samples behind it. Returns false (and leaves `samples` empty) when the
  // bank is missing or the data cannot be read in full.
  virtual bool ReadWave(uint32_t offset, std::vector<int16_t>& samples) const = 0;
};

}  // namespace synth

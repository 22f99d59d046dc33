// Reads the layout of a song: header, tables and every machine block, with
// each count and size checked against the array length. Nothing is copied:
// the result points into the song bytes, which must outlive it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "synth/klyMachine.h"

namespace synth {

// One connection entry as stored: source, destination, gain byte.
struct Connection {
  uint8_t source = 0;
  uint8_t destination = 0;
  uint8_t gainByte = 0;
};

struct MachineEntry {
  uint8_t type = 0;
  size_t blockOffset = 0;  // where the block starts (also for ids without one)
  size_t blockSize = 0;    // 0 for ids without a block
  // Filled for types with a common prefix; tables and bank stay null here.
  MachineBlock block;
};

struct SongLayout {
  const uint8_t* data = nullptr;
  size_t size = 0;

  std::array<uint8_t, 4> tag{};
  int32_t tempo = 0;
  int32_t rowsPerBeat = 0;
  int32_t songLength = 0;

  int32_t machineCount = 0;
  const uint8_t* types = nullptr;         // machineCount bytes
  const uint8_t* processOrder = nullptr;  // machineCount bytes
  int32_t connectionCount = 0;
  const uint8_t* connections = nullptr;  // 3 * connectionCount bytes

  // The last type-0 block read; zero rows when there is none.
  int32_t masterRows = 0;
  const uint8_t* masterVolume = nullptr;
  const uint8_t* masterRowsPerBeat = nullptr;
  const uint8_t* masterTempo = nullptr;

  std::vector<MachineEntry> machines;
  size_t endOffset = 0;  // first byte after the last block

  Connection ConnectionAt(int32_t j) const {
    const uint8_t* c = connections + 3 * size_t(j);
    return {c[0], c[1], c[2]};
  }
};

// 2646000 = 44100 * 60: frames per row at 44100 Hz.
inline int32_t SamplesPerRow(int32_t tempo, int32_t rowsPerBeat) { return 2646000 / (tempo * rowsPerBeat); }

// Reads `size` bytes of song. On failure returns false and sets `error` to a
// message naming the byte offset and the field at fault.
bool ReadSongLayout(const uint8_t* data, size_t size, SongLayout& layout, std::string& error);

// Instruments keep note state per column in fixed arrays of this many; a GSM
// sampler holds at most this many samples.
constexpr int kMaxNoteColumns = 10;
constexpr int kMaxSamples = 10;

// The largest song the format's counts allow: the header and full tables of
// 255 machines, each with the largest block of any type (65535 rows of the
// widest row, a granular header or a full sample list's entry headers).
// About 797 MiB. GSM sample data and trailing bytes must fit within it too:
// the format sizes those with 32-bit numbers, which bound nothing a program
// could read. Tools refuse a larger input before reading past this.
size_t MaxSongBytes();

}  // namespace synth

// The type-specific headers some song blocks carry before their track: the
// granular sampler's fixed header and the GSM sampler's list of samples.
// The song reader turns them into these records once; the machines and the
// song text dumper read the records, never the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

struct GranularHeader {
  static constexpr size_t kBytes = 14;
  uint8_t flags = 0;  // bits 0-1 loop mode, bit 2 forward-only grains
  int8_t rootKey = 0;
  uint32_t bankOffset = 0;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;

  // Reads the kBytes-long header at `bytes`.
  static GranularHeader Parse(const uint8_t* bytes);
  void AppendTo(std::vector<uint8_t>& out) const;
};

// The wave format record a GSM sample carries.
struct GsmWaveFormat {
  static constexpr size_t kRecordBytes = 20;
  static constexpr uint16_t kGsm610Tag = 0x0031;

  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t averageBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
  uint16_t samplesPerBlock = 0;

  // Reads the little-endian record at `bytes` (kRecordBytes long).
  static GsmWaveFormat Parse(const uint8_t* bytes);
};

// One entry of a sample list as it sits in the song: slot, compressed size,
// decoded sample count and the format record, then `size` compressed bytes.
struct GsmSampleEntry {
  static constexpr size_t kFormatAt = 9;
  static constexpr size_t kHeaderBytes = kFormatAt + GsmWaveFormat::kRecordBytes;
  uint8_t slot = 0;
  uint32_t size = 0;
  uint32_t decodedSamples = 0;
  GsmWaveFormat format;
  const uint8_t* formatRecord = nullptr;  // the record as stored, for printing it back
  const uint8_t* data = nullptr;

  // Reads the header at `bytes`; `data` points right behind it.
  static GsmSampleEntry Parse(const uint8_t* bytes);
};

struct GsmSampleList {
  std::vector<GsmSampleEntry> entries;  // the ones whose bytes lie inside the block
  std::vector<std::string> problems;
  size_t bytes = 0;  // from the count byte to the end of the last whole entry
};

// How messages name an entry: "sample entry 2 (slot 5)".
std::string GsmSampleEntryName(size_t index, int slot);

// Walks the sample list at `body` (the count byte) without reading past
// `available` bytes; an entry that does not fit ends the list.
GsmSampleList ReadGsmSampleList(const uint8_t* body, size_t available);

}  // namespace synth

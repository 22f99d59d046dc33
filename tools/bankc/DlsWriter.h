// Writes a DLS Level 1 bank: one instrument per wave (a single region over
// every key), a pool table, and a wave pool of 16-bit mono PCM waves, each
// with its root key, loop and name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth/SampleRate.h"

namespace bankc {

struct BankWave {
  std::string name;
  std::vector<int16_t> samples;
  uint32_t sampleRate = synth::kSampleRate;  // the rate the synthesizer plays them at
  uint16_t rootKey = 60;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;  // a loop is written when loopEnd > loopStart
};

// The finished file and, per wave, the offset of its data chunk's size field.
struct WrittenBank {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> dataOffsets;
};

WrittenBank WriteDls(const std::vector<BankWave>& waves, const std::string& bankName);

}  // namespace bankc

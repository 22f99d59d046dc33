// Finds the waves of a DLS Level 1 bank: for each wave of the wave pool its
// name, where its sample bytes are, and the root key and loop the bank
// stores with it. Songs name waves; this turns a name into the offset the
// granular machine reads at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "synth/bank/BankReader.h"

namespace synth::bank {

struct DlsWave {
  std::string name;         // the wave's INAM text, empty when it has none
  uint32_t dataOffset = 0;  // offset of the data chunk's u32 size field
  uint32_t byteCount = 0;   // size of the sample bytes behind it
  uint32_t sampleRate = 0;
  uint16_t rootKey = 60;  // MIDI unity note from the wave's wsmp chunk
  bool looped = false;
  uint32_t loopStart = 0;  // sample frames
  uint32_t loopEnd = 0;    // loop start + loop length
};

struct DlsIndex {
  std::vector<DlsWave> waves;  // in wave-pool order
  std::string error;           // why the bank could not be read; empty when fine

  const DlsWave* Find(std::string_view name) const;
};

// Walks the bank's chunk tree. Waves that are not 16-bit mono PCM are left
// out; a chunk that overruns its parent stops the walk with an error.
DlsIndex ReadDlsIndex(const BankReader& bank);

}  // namespace synth::bank

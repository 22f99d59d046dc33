// Machine type ids as stored in a song, and the per-type facts the song
// reader and the mixer need: how many parameters a row has, whether the type
// has a block in the song at all, and when the mixer renders it.
#pragma once

#include <cstdint>

namespace synth {

enum MachineType : uint8_t {
  kMasterBus = 0,
  kDrumSynth = 1,
  kClipper = 2,
  kFilter = 4,
  kDelay = 5,
  kCompressor = 6,
  kChorus = 8,
  kEqualizer = 9,
  kFoldback = 15,
  kReverb = 16,
  kSawSynth = 17,
  kGsmSampler = 18,
  kStutter = 19,
  kWaveSynth = 20,
  kFreeverb = 22,
  kGranular = 23,
  kEnsemble = 24,
};

constexpr int kMachineTypeIdCount = 25;  // ids 0..24 have an entry

enum class RenderRule : uint8_t {
  kNever,       // master bus and ids without a machine
  kInstrument,  // while startRow <= rowCounter <= endRow
  kAlways,      // machines with tails (delay, reverbs)
  kWhenFed,     // only in blocks where something was routed into them
};

struct MachineTypeInfo {
  uint8_t fixedParams = 0;      // F
  uint8_t paramsPerColumn = 0;  // V
  bool hasBlock = false;        // ids without a machine occupy no bytes in the song
  bool columnsIgnored = false;  // P = F + V regardless of the noteColumns byte
  RenderRule rule = RenderRule::kNever;
  const char* name = nullptr;   // class name, for tools and messages; null when no machine
};

// Facts for any byte value; ids above 24 report no block and no machine.
const MachineTypeInfo& TypeInfo(uint8_t type);

// Parameters per track row (P) for a block of this type.
int ParamsPerRow(uint8_t type, int noteColumns);

// True for the ids the mixer treats as instruments (1, 3, 7, 17, 18, 20, 21, 23).
bool IsInstrumentType(uint8_t type);

}  // namespace synth

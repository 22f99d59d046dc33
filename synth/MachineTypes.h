// Machine type ids as stored in a song, and one table row per type with
// every fact the song reader, the factory, the mixer and the song text need.
// Adding a machine type is adding its row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace synth {

class klyMachine;
struct MachineBlock;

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

// What sits between a block's 7-byte prefix and its track.
enum class BlockHeader : uint8_t {
  kNone,
  kGranular,    // GranularHeader::kBytes fixed bytes
  kSampleList,  // a GSM sample list, sized by its entries
};

using CreateFunction = std::unique_ptr<klyMachine> (*)(const MachineBlock& block);

struct MachineTypeInfo {
  uint8_t id = 0;
  const char* name = nullptr;      // class name, for tools and messages; null when no machine
  const char* textName = nullptr;  // the song text's name ("filter"); null for ids without a machine
  uint8_t fixedParams = 0;         // F
  uint8_t paramsPerColumn = 0;     // V
  bool columnsIgnored = false;     // P = F + V regardless of the noteColumns byte
  RenderRule rule = RenderRule::kNever;
  BlockHeader header = BlockHeader::kNone;
  bool noteCells = false;           // the column cells are note bytes (printed as note names)
  CreateFunction create = nullptr;  // null for the master bus, which has no object
  // Space-separated names of the F fixed cells and of the V cells of one
  // note column, as the song text's comments and docs/song-format.md use them.
  const char* fixedCellNames = "";
  const char* columnCellNames = "";
  bool hasBlock = false;  // ids without a machine occupy no bytes in the song
};

// Facts for any byte value; ids above 24 report no block and no machine.
const MachineTypeInfo& TypeInfo(uint8_t type);

// The row whose text name is `textName`; null when there is none.
const MachineTypeInfo* TypeInfoByTextName(const std::string& textName);

// Parameters per track row (P) for a block of this type.
int ParamsPerRow(uint8_t type, int noteColumns);

// The names of the cells of one track row, space-separated; note-column
// cells carry their column number when there are several columns.
std::string CellNames(uint8_t type, int noteColumns);

// True for the ids the mixer treats as instruments (1, 3, 7, 17, 18, 20, 21, 23).
bool IsInstrumentType(uint8_t type);

}  // namespace synth

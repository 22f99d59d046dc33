#include "synth/MachineTypes.h"

#include <array>

namespace synth {
namespace {

using R = RenderRule;

constexpr std::array<MachineTypeInfo, kMachineTypeIdCount> kTypes = [] {
  std::array<MachineTypeInfo, kMachineTypeIdCount> t{};
  t[0] = {0, 0, true, false, R::kNever, nullptr};
  t[1] = {14, 3, true, true, R::kInstrument, "klyPlugDrumSynth"};
  t[2] = {2, 0, true, true, R::kWhenFed, "klyPlugClipper"};
  t[4] = {3, 0, true, true, R::kWhenFed, "klyPlugFilter"};
  t[5] = {10, 0, true, true, R::kAlways, "klyPlugDelay"};
  t[6] = {3, 0, true, false, R::kWhenFed, "klyPlugCompressor"};
  t[8] = {3, 0, true, true, R::kWhenFed, "klyPlugChorus"};
  t[9] = {9, 0, true, true, R::kWhenFed, "klyPlugEqualizer"};
  t[15] = {3, 0, true, false, R::kWhenFed, "klyPlugFoldback"};
  t[16] = {5, 0, true, false, R::kAlways, "klyPlugReverb"};
  t[17] = {13, 1, true, false, R::kInstrument, "klyPlugSawSynth"};
  t[18] = {0, 5, true, false, R::kInstrument, "klyPlugGsmSampler"};
  t[19] = {8, 0, true, false, R::kWhenFed, "klyPlugStutter"};
  t[20] = {29, 1, true, false, R::kInstrument, "klyPlugWaveSynth"};
  t[22] = {5, 0, true, false, R::kAlways, "klyPlugFreeverb"};
  t[23] = {17, 1, true, false, R::kInstrument, "klyPlugGranular"};
  t[24] = {8, 0, true, false, R::kWhenFed, "klyPlugEnsemble"};
  return t;
}();

constexpr MachineTypeInfo kNoMachine{};

}  // namespace

const MachineTypeInfo& TypeInfo(uint8_t type) {
  return type < kTypes.size() ? kTypes[type] : kNoMachine;
}

int ParamsPerRow(uint8_t type, int noteColumns) {
  const MachineTypeInfo& info = TypeInfo(type);
  int columns = info.columnsIgnored ? 1 : noteColumns;
  return info.fixedParams + info.paramsPerColumn * columns;
}

bool IsInstrumentType(uint8_t type) {
  switch (type) {
    case 1: case 3: case 7: case 17: case 18: case 20: case 21: case 23:
      return true;
    default:
      return false;
  }
}

}  // namespace synth

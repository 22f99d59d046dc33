/*
 * Answers questions about machine types from tables fixed at compile time. kTypes is written by
 * hand, one row per type; kById spreads those rows over 256 slots so that a type byte can index it
 * directly. ParamsPerRow and CellNames go through TypeInfo, so an id without a row behaves like an
 * empty row instead of failing. The tables are constant, so the calls need no order and no lock.
 * IsInstrumentType stands apart with its own list of ids.
 */
#include "synth/MachineTypes.h"

#include <array>
#include <sstream>

#include "synth/machines/klyPlugChorus.h"
#include "synth/machines/klyPlugClipper.h"
#include "synth/machines/klyPlugCompressor.h"
#include "synth/machines/klyPlugDelay.h"
#include "synth/machines/klyPlugDrumSynth.h"
#include "synth/machines/klyPlugEnsemble.h"
#include "synth/machines/klyPlugEqualizer.h"
#include "synth/machines/klyPlugFilter.h"
#include "synth/machines/klyPlugFoldback.h"
#include "synth/machines/klyPlugFreeverb.h"
#include "synth/machines/klyPlugGranular.h"
#include "synth/machines/klyPlugGsmSampler.h"
#include "synth/machines/klyPlugReverb.h"
#include "synth/machines/klyPlugSawSynth.h"
#include "synth/machines/klyPlugStutter.h"
#include "synth/machines/klyPlugWaveSynth.h"

namespace synth {
namespace {

using R = RenderRule;
using H = BlockHeader;

// Cell names follow the machines' parameter enums, in order.
constexpr MachineTypeInfo kTypes[] = {
    {.id = kMasterBus, .textName = "master", .rule = R::kNever, .fixedCellNames = "volume rows-per-beat tempo"},
    {.id = kDrumSynth,
     .name = "klyPlugDrumSynth",
     .textName = "drum-synth",
     .fixedParams = 14,
     .paramsPerColumn = 3,
     .columnsIgnored = true,
     .rule = R::kInstrument,
     .create = &CreateMachineOf<klyPlugDrumSynth>,
     .fixedCellNames = "tone-sweep tone-end-pitch tone-pitch-length tone-pitch-shape tone-amp-length "
                       "tone-amp-shape blend-start-pitch blend-tone-share blend-pitch-length "
                       "blend-pitch-shape blend-amp-length blend-amp-shape noise-amp-length noise-amp-shape",
     .columnCellNames = "tone-trigger blend-trigger noise-trigger"},
    {.id = kClipper,
     .name = "klyPlugClipper",
     .textName = "clipper",
     .fixedParams = 2,
     .columnsIgnored = true,
     .rule = R::kWhenFed,
     .create = &CreateMachineOf<klyPlugClipper>,
     .fixedCellNames = "drive threshold"},
    {.id = kFilter,
     .name = "klyPlugFilter",
     .textName = "filter",
     .fixedParams = 3,
     .columnsIgnored = true,
     .rule = R::kWhenFed,
     .create = &CreateMachineOf<klyPlugFilter>,
     .fixedCellNames = "mode cutoff resonance"},
    {.id = kDelay,
     .name = "klyPlugDelay",
     .textName = "delay",
     .fixedParams = 10,
     .columnsIgnored = true,
     .rule = R::kAlways,
     .create = &CreateMachineOf<klyPlugDelay>,
     .fixedCellNames = "dry-left dry-right wet-left wet-right length-left length-right unused-a "
                       "unused-b feedback-left feedback-right"},
    {.id = kCompressor,
     .name = "klyPlugCompressor",
     .textName = "compressor",
     .fixedParams = 3,
     .rule = R::kWhenFed,
     .create = &CreateMachineOf<klyPlugCompressor>,
     .fixedCellNames = "threshold ratio gain"},
    {.id = kChorus,
     .name = "klyPlugChorus",
     .textName = "chorus",
     .fixedParams = 3,
     .columnsIgnored = true,
     .rule = R::kWhenFed,
     .create = &CreateMachineOf<klyPlugChorus>,
     .fixedCellNames = "rate depth mode"},
    {.id = kEqualizer,
     .name = "klyPlugEqualizer",
     .textName = "equalizer",
     .fixedParams = 9,
     .columnsIgnored = true,
     .rule = R::kWhenFed,
     .create = &CreateMachineOf<klyPlugEqualizer>,
     .fixedCellNames = "low-gain mid-gain high-gain low-cutoff low-resonance mid-cutoff "
                       "mid-resonance high-cutoff high-resonance"},
    {.id = kFoldback,
     .name = "klyPlugFoldback",
     .textName = "foldback",
     .fixedParams = 3,
     .rule = R::kWhenFed,
     .create = &CreateMachineOf<klyPlugFoldback>,
     .fixedCellNames = "drive threshold fold-gain"},
    {.id = kReverb,
     .name = "klyPlugReverb",
     .textName = "reverb",
     .fixedParams = 5,
     .rule = R::kAlways,
     .create = &CreateMachineOf<klyPlugReverb>,
     .fixedCellNames = "dry wet feedback comb-blend unused"},
    {.id = kSawSynth,
     .name = "klyPlugSawSynth",
     .textName = "saw-synth",
     .fixedParams = 13,
     .paramsPerColumn = 1,
     .rule = R::kInstrument,
     .noteCells = true,
     .create = &CreateMachineOf<klyPlugSawSynth>,
     .fixedCellNames = "transpose detune attack decay sustain-level sustain-time release "
                       "filter-mode cutoff resonance filter-env-length filter-env-shape "
                       "filter-env-depth",
     .columnCellNames = "note"},
    {.id = kGsmSampler,
     .name = "klyPlugGsmSampler",
     .textName = "gsm-sampler",
     .paramsPerColumn = 5,
     .rule = R::kInstrument,
     .header = H::kSampleList,
     .create = &CreateMachineOf<klyPlugGsmSampler>,
     .columnCellNames = "note slot volume effect effect-value"},
    {.id = kStutter,
     .name = "klyPlugStutter",
     .textName = "stutter",
     .fixedParams = 8,
     .rule = R::kWhenFed,
     .create = &CreateMachineOf<klyPlugStutter>,
     .fixedCellNames = "mode gate-half-period repeat-slice repeat-direction crush-exponent "
                       "crush-hold stretch-speed stretch-grain"},
    {.id = kWaveSynth,
     .name = "klyPlugWaveSynth",
     .textName = "wave-synth",
     .fixedParams = 29,
     .paramsPerColumn = 1,
     .rule = R::kInstrument,
     .noteCells = true,
     .create = &CreateMachineOf<klyPlugWaveSynth>,
     .fixedCellNames = "copies osc1-waveform osc1-level osc1-transpose osc2-waveform osc2-level "
                       "osc2-transpose osc3-waveform osc3-level osc3-transpose detune filter-type "
                       "cutoff filter-q amp-attack amp-decay amp-sustain amp-sustain-time "
                       "amp-release filter-attack filter-decay filter-sustain filter-sustain-time "
                       "filter-release filter-env-depth lfo-rate lfo-depth glide stereo-spread",
     .columnCellNames = "note"},
    {.id = kFreeverb,
     .name = "klyPlugFreeverb",
     .textName = "freeverb",
     .fixedParams = 5,
     .rule = R::kAlways,
     .create = &CreateMachineOf<klyPlugFreeverb>,
     .fixedCellNames = "dry wet room-size damping all-pass-feedback"},
    {.id = kGranular,
     .name = "klyPlugGranular",
     .textName = "granular",
     .fixedParams = 17,
     .paramsPerColumn = 1,
     .rule = R::kInstrument,
     .header = H::kGranular,
     .noteCells = true,
     .create = &CreateMachineOf<klyPlugGranular>,
     .fixedCellNames = "interval centre position-spread gain gain-spread pan-spread pitch-spread "
                       "grain-attack grain-decay grain-sustain grain-sustain-time grain-release "
                       "voice-attack voice-decay voice-sustain voice-sustain-time voice-release",
     .columnCellNames = "note"},
    {.id = kEnsemble,
     .name = "klyPlugEnsemble",
     .textName = "ensemble",
     .fixedParams = 8,
     .rule = R::kWhenFed,
     .create = &CreateMachineOf<klyPlugEnsemble>,
     .fixedCellNames = "dry wet base-delay depth feedback rate stereo-offset lines"},
};

// Every listed type has a block; the rest of the 256 ids keep the empty row.
constexpr std::array<MachineTypeInfo, 256> kById = [] {
  // First every slot gets its own number as id, then the listed rows overwrite theirs. Id 3 has no
  // row, so it keeps null names, no create function, rule kNever and hasBlock false; id 4 receives
  // the whole filter row. If two rows shared an id, the later one would win silently.
  std::array<MachineTypeInfo, 256> byId{};
  for (size_t id = 0; id < byId.size(); ++id) byId[id].id = uint8_t(id);
  for (const MachineTypeInfo& row : kTypes) {
    byId[row.id] = row;
    // Must follow the copy: rows in kTypes leave hasBlock false, and copying one afterwards would
    // wipe the mark. The master bus has a row, so it has a block although it has no create
    // function.
    byId[row.id].hasBlock = true;
  }
  return byId;
}();

}  // namespace

// A uint8_t cannot exceed 255, so every argument lands inside the 256 slots without a check. The
// reference is to static data and stays valid.
const MachineTypeInfo& TypeInfo(uint8_t type) { return kById[type]; }

// Scans kTypes because every row there has a text name; empty slots of kById hold null, which must
// not be compared with a std::string. The match is exact, so "Filter" finds nothing. The result
// still comes from kById, since hasBlock is set only there.
const MachineTypeInfo* TypeInfoByTextName(const std::string& textName) {
  for (const MachineTypeInfo& row : kTypes)
    if (textName == row.textName) return &TypeInfo(row.id);
  return nullptr;
}

// A wave-synth with 4 note columns has 29 + 1 * 4 = 33 parameters per row, a gsm-sampler with 4
// has 0 + 5 * 4 = 20, and a drum-synth has 14 + 3 * 1 = 17 whatever noteColumns says. Ids without
// a row give 0.
int ParamsPerRow(uint8_t type, int noteColumns) {
  const MachineTypeInfo& info = TypeInfo(type);
  int columns = info.columnsIgnored ? 1 : noteColumns;
  return info.fixedParams + info.paramsPerColumn * columns;
}

// Puts the fixed names first, then the column names once per note column. Two gsm-sampler columns
// give "note1 slot1 volume1 effect1 effect-value1 note2 ...", a single one plain "note slot ...".
// The column count follows the same rule as in ParamsPerRow; change both together.
std::string CellNames(uint8_t type, int noteColumns) {
  const MachineTypeInfo& info = TypeInfo(type);
  std::string names = info.fixedCellNames;
  const int columns = info.columnsIgnored ? 1 : noteColumns;
  for (int c = 1; c <= columns; ++c) {
    std::istringstream cells(info.columnCellNames);
    for (std::string cell; cells >> cell;) {
      // A type without fixed cells, such as the gsm-sampler, starts from an empty string; this
      // test keeps its list from opening with a blank.
      if (!names.empty()) names += ' ';
      names += cell;
      if (columns > 1) names += std::to_string(c);
    }
  }
  return names;
}

// This list is not derived from the table. Ids 3, 7 and 21 count as instruments here although they
// have no row and TypeInfo reports kNever for them. The types whose rule is kInstrument (1, 17,
// 18, 20 and 23) are all listed, so a new instrument row needs its id added here too.
bool IsInstrumentType(uint8_t type) {
  switch (type) {
    case 1:
    case 3:
    case 7:
    case 17:
    case 18:
    case 20:
    case 21:
    case 23:
      return true;
    default:
      return false;
  }
}

}  // namespace synth

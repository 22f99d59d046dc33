// Each machine type adds its include and one case line below; the block's
// extent is already checked, so constructors read it freely.
#include "synth/MachineFactory.h"

#include "synth/MachineTypes.h"

// Machine includes, one per type, sorted by type id.
#include "synth/machines/klyPlugDrumSynth.h"
#include "synth/machines/klyPlugClipper.h"
#include "synth/machines/klyPlugFilter.h"
#include "synth/machines/klyPlugDelay.h"
#include "synth/machines/klyPlugCompressor.h"
#include "synth/machines/klyPlugChorus.h"
#include "synth/machines/klyPlugEqualizer.h"
#include "synth/machines/klyPlugFoldback.h"
#include "synth/machines/klyPlugReverb.h"
#include "synth/machines/klyPlugSawSynth.h"
#include "synth/machines/klyPlugGsmSampler.h"
#include "synth/machines/klyPlugStutter.h"
#include "synth/machines/klyPlugWaveSynth.h"
#include "synth/machines/klyPlugFreeverb.h"
#include "synth/machines/klyPlugGranular.h"
#include "synth/machines/klyPlugEnsemble.h"

namespace synth {

std::unique_ptr<klyMachine> CreateMachine(const MachineBlock& block) {
  switch (block.type) {
    // case kFilter: return std::make_unique<klyPlugFilter>(block);
    case kDrumSynth: return std::make_unique<klyPlugDrumSynth>(block);
    case kClipper: return std::make_unique<klyPlugClipper>(block);
    case kFilter: return std::make_unique<klyPlugFilter>(block);
    case kDelay: return std::make_unique<klyPlugDelay>(block);
    case kCompressor: return std::make_unique<klyPlugCompressor>(block);
    case kChorus: return std::make_unique<klyPlugChorus>(block);
    case kEqualizer: return std::make_unique<klyPlugEqualizer>(block);
    case kFoldback: return std::make_unique<klyPlugFoldback>(block);
    case kReverb: return std::make_unique<klyPlugReverb>(block);
    case kSawSynth: return std::make_unique<klyPlugSawSynth>(block);
    case kGsmSampler: return std::make_unique<klyPlugGsmSampler>(block);
    case kStutter: return std::make_unique<klyPlugStutter>(block);
    case kWaveSynth: return std::make_unique<klyPlugWaveSynth>(block);
    case kFreeverb: return std::make_unique<klyPlugFreeverb>(block);
    case kGranular: return std::make_unique<klyPlugGranular>(block);
    case kEnsemble: return std::make_unique<klyPlugEnsemble>(block);
    default:
      return nullptr;
  }
}

}  // namespace synth

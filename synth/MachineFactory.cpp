// Each machine type adds its include and one case line below; the block's
// extent is already checked, so constructors read it freely.
#include "synth/MachineFactory.h"

#include "synth/MachineTypes.h"

// Machine includes, one per type, sorted by type id.

namespace synth {

std::unique_ptr<klyMachine> CreateMachine(const MachineBlock& block) {
  switch (block.type) {
    // case kFilter: return std::make_unique<klyPlugFilter>(block);
    default:
      return nullptr;
  }
}

}  // namespace synth

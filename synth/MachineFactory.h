// Creates the machine object for one song block.
#pragma once

#include <memory>

#include "synth/klyMachine.h"

namespace synth {

// Returns the machine for block.type, or null for the master bus, for ids
// that have no machine, and for types not built into this program (their
// blocks are passed over by size, so the rest of the song still loads).
std::unique_ptr<klyMachine> CreateMachine(const MachineBlock& block);

}  // namespace synth

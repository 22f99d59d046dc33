/*
 * Gets the create function from the block's row in the type table and calls it; a row without one
 * gives null.
 */
#include "synth/MachineFactory.h"

#include "synth/MachineTypes.h"

namespace synth {

std::unique_ptr<klyMachine> CreateMachine(const MachineBlock& block) {
  const CreateFunction create = TypeInfo(block.type).create;
  return create ? create(block) : nullptr;
}

}  // namespace synth

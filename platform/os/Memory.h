#pragma once

#include <cstdint>

namespace platform::os {

// Bytes of memory this process could take now without pushing others out
// (Linux's MemAvailable, Windows' available physical memory); 0 when the
// system does not say.
uint64_t AvailableMemory();

}  // namespace platform::os

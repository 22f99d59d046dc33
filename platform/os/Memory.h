#pragma once

#include <cstdint>

namespace platform::os {

// Bytes of memory this process could take now without pushing others out
// (Linux's MemAvailable, Windows' available physical memory); 0 when the
// system does not say.
uint64_t AvailableMemory();

// The most memory this process has held resident so far, in bytes (Linux's
// peak resident set, Windows' peak working set); 0 when the system does not
// say.
uint64_t PeakResidentMemory();

}  // namespace platform::os

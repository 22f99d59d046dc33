// The runtime library's random generator exactly as the scene layouts, the
// generated meshes and the synthesizer's noise rely on it: one state per
// thread, starting as after Srand(1); each call does
// state = state * 214013 + 2531011 (mod 2^32) and returns (state >> 16) & 32767.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kRandMax = 32767;

// Next value of the calling thread's sequence, 0..32767.
int Rand();
// Restarts the calling thread's sequence.
void Srand(uint32_t seed);

}  // namespace platform

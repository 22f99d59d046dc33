/*
 * Steps a per-thread 32-bit state, unsigned wrap-around supplying the modulus; seed 1 gives 41
 * first.
 */
#include "platform/Random.h"

namespace platform {
namespace {
thread_local uint32_t state = 1;
}

int Rand() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 32767u);
}

void Srand(uint32_t seed) { state = seed; }

}  // namespace platform

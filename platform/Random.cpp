/*
 * Keeps one generator per thread, so Rand and Srand touch only the caller's sequence.
 */
#include "platform/Random.h"

namespace platform {

Random& ThreadRandom() {
  thread_local Random random;
  return random;
}

int Rand() { return ThreadRandom().Next(); }

void Srand(uint32_t seed) { ThreadRandom().Seed(seed); }

}  // namespace platform

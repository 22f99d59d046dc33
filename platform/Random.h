// The runtime library's random generator exactly as the scene layouts, the
// generated meshes and the synthesizer's noise rely on it: each draw does
// state = state * 214013 + 2531011 (mod 2^32) and returns
// (state >> 16) & 32767. A generator starts as a fresh thread's does, as
// after a seed of 1.
//
// The start-up sequence is a Random the program passes along: the scene
// set-up draws from it (reseeding it twice for the voxel meshes) and the
// song loading goes on with it (the noise table, the unison phases), so the
// order of those steps fixes both the shapes and the noise. The audio
// thread's own draws (the grains, the noise waveform) come from that
// thread's generator, ThreadRandom.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kRandMax = 32767;

class Random {
 public:
  explicit Random(uint32_t seed = 1) : state_(seed) {}

  // The next value of the sequence, 0..32767.
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 32767u);
  }
  // Restarts the sequence.
  void Seed(uint32_t seed) { state_ = seed; }

 private:
  uint32_t state_;
};

// The calling thread's own generator, which starts as after a seed of 1.
Random& ThreadRandom();
// ThreadRandom().Next() and ThreadRandom().Seed(seed).
int Rand();
void Srand(uint32_t seed);

}  // namespace platform

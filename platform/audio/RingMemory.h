// The 16-bit stereo frames of a looping output ring, with Lock handing out
// regions of a staging copy so the writer never touches frames the reader
// may be copying at that moment; Commit publishes them. Each frame written
// plays once: playing it clears it, so a writer that falls behind leaves
// silence under the cursor, never the music of one ring length ago.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/SoundRing.h"

namespace platform::audio {

class RingMemory {
 public:
  static constexpr uint32_t kFrames = SoundRing::kFrames;
  static constexpr uint32_t kBytes = SoundRing::kBytes;

  RingMemory();

  // Regions of the staging copy at the same byte positions as the ring.
  // Refuses offsets and lengths that are out of range or not whole frames.
  bool Lock(uint32_t byteOffset, uint32_t byteCount, SoundRegions& regions);
  // Copies the regions of a Lock from the staging copy into the ring.
  void Commit(const SoundRegions& regions);
  // Copies `frames` frames starting at ring frame `frame`, wrapping, and
  // clears them in the ring.
  void Play(uint32_t frame, int16_t* out, uint32_t frames);

 private:
  std::vector<int16_t> ring_;
  std::vector<int16_t> staging_;
};

}  // namespace platform::audio

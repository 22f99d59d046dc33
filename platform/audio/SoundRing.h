// The sound output as this platform offers it: a looping ring of 16-bit
// stereo frames at 44100 Hz with a play cursor, written through locked
// regions. The synthesizer's audio thread reaches it through the program's
// seams (programs/SoundSeams.h); tests drive it directly.
#pragma once

#include <cstdint>

namespace platform::audio {

// The output's format: stereo frames a second. The synthesizer has its own
// name for it (the platform cannot include it); programs/SoundSeams.h checks
// that the two agree.
constexpr uint32_t kFramesPerSecond = 44100;

// One or two writable stretches of the ring; the second is set when a lock
// wraps past the ring's end.
struct SoundRegions {
  int16_t* first = nullptr;
  uint32_t firstBytes = 0;
  int16_t* second = nullptr;
  uint32_t secondBytes = 0;
};

class SoundRing {
 public:
  static constexpr uint32_t kFrames = 2 * kFramesPerSecond;  // two seconds
  static constexpr uint32_t kBytesPerFrame = 4;
  static constexpr uint32_t kBytes = kFrames * kBytesPerFrame;

  virtual ~SoundRing() = default;
  // Starts looping playback from position 0; false when the output refuses.
  virtual bool Play() = 0;
  // Stops playback; the cursor stays where it is.
  virtual void Stop() = 0;
  // Current play position in bytes, 0 .. kBytes-1.
  virtual uint32_t PlayCursor() = 0;
  // Makes byteCount bytes from byteOffset writable, wrapping at the end.
  // byteCount kBytes with offset 0 locks the whole ring.
  virtual bool Lock(uint32_t byteOffset, uint32_t byteCount, SoundRegions& regions) = 0;
  // Publishes what was written into the regions of the matching Lock.
  virtual void Unlock(const SoundRegions& regions) = 0;
};

}  // namespace platform::audio

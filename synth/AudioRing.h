// The seams between the pure synthesizer and the sound output: a looping
// ring of 16-bit stereo frames with a play cursor, and the host services the
// audio thread needs (a counter for the music clock, sleeping, thread set-up).
// The program implements them on the sound output (programs/SoundSeams.h,
// over platform/audio); tests use fakes with a cursor and a counter they
// move by hand.
#pragma once

#include <cstdint>

#include "synth/SampleRate.h"

namespace synth {

// One or two writable stretches of the ring; the second is set when a lock
// wraps past the ring's end.
struct RingRegions {
  int16_t* first = nullptr;
  uint32_t firstBytes = 0;
  int16_t* second = nullptr;
  uint32_t secondBytes = 0;
};

class AudioRing {
 public:
  static constexpr uint32_t kFrames = 2 * kSampleRate;  // two seconds
  static constexpr uint32_t kBytesPerFrame = 4;
  static constexpr uint32_t kBytes = kFrames * kBytesPerFrame;

  virtual ~AudioRing() = default;
  // Starts looping playback from position 0; false when the output refuses.
  virtual bool Play() = 0;
  // Stops playback; the cursor stays where it is.
  virtual void Stop() = 0;
  // Current play position in bytes, 0 .. kBytes-1.
  virtual uint32_t PlayCursor() = 0;
  // Makes byteCount bytes from byteOffset writable, wrapping at the end.
  // byteCount kBytes with offset 0 locks the whole ring.
  virtual bool Lock(uint32_t byteOffset, uint32_t byteCount, RingRegions& regions) = 0;
  // Publishes what was written into the regions of the matching Lock.
  virtual void Unlock(const RingRegions& regions) = 0;
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // A monotonic counter and its ticks per second.
  virtual int64_t Counter() = 0;
  virtual int64_t CounterFrequency() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  // Called on the audio thread before its loop: raise its priority as far as
  // the system allows and flush denormals to zero.
  virtual void PrepareAudioThread() = 0;
};

}  // namespace synth

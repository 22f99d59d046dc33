// The synthesizer's output seams on the platform's sound output. The audio
// thread writes into a synth::AudioRing and asks a synth::AudioHost for the
// time; the platform's ring and host offer the same operations under their
// own types, so that neither layer includes the other. These adapters are
// the one place where the two meet.
#pragma once

#include "platform/audio/SoundRing.h"
#include "platform/audio/SystemAudioHost.h"
#include "synth/AudioRing.h"

namespace programs {

// The player's ring on a sound output; the output stays the caller's.
class SoundRingSeam final : public synth::AudioRing {
 public:
  static_assert(synth::kSampleRate == int32_t(platform::audio::kFramesPerSecond),
                "the sound output plays at the synthesizer's rate");
  static_assert(synth::AudioRing::kBytes == platform::audio::SoundRing::kBytes &&
                    synth::AudioRing::kBytesPerFrame == platform::audio::SoundRing::kBytesPerFrame,
                "the synthesizer writes the ring the sound output plays");

  explicit SoundRingSeam(platform::audio::SoundRing& output) : output_(output) {}

  bool Play() override { return output_.Play(); }
  void Stop() override { output_.Stop(); }
  uint32_t PlayCursor() override { return output_.PlayCursor(); }
  bool Lock(uint32_t byteOffset, uint32_t byteCount, synth::RingRegions& regions) override {
    platform::audio::SoundRegions locked;
    const bool ok = output_.Lock(byteOffset, byteCount, locked);
    regions = {locked.first, locked.firstBytes, locked.second, locked.secondBytes};
    return ok;
  }
  void Unlock(const synth::RingRegions& regions) override {
    output_.Unlock({regions.first, regions.firstBytes, regions.second, regions.secondBytes});
  }

 private:
  platform::audio::SoundRing& output_;
};

// The audio thread's host services on this system.
class SystemHostSeam final : public synth::AudioHost {
 public:
  explicit SystemHostSeam(platform::audio::SystemAudioHost& host) : host_(host) {}

  int64_t Counter() override { return host_.Counter(); }
  int64_t CounterFrequency() override { return host_.CounterFrequency(); }
  void Sleep(uint32_t milliseconds) override { host_.Sleep(milliseconds); }
  void PrepareAudioThread() override { host_.PrepareAudioThread(); }

 private:
  platform::audio::SystemAudioHost& host_;
};

}  // namespace programs

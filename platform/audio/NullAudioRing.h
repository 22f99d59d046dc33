// The ring when no output device opened: nothing is heard, but the play
// cursor advances in real time so the music clock runs and the show ends on
// time.
#pragma once

#include <mutex>

#include "platform/audio/ClockCursor.h"
#include "platform/audio/RingMemory.h"
#include "platform/audio/SoundRing.h"

namespace platform::audio {

class NullAudioRing final : public SoundRing {
 public:
  bool Play() override;
  void Stop() override;
  uint32_t PlayCursor() override;
  bool Lock(uint32_t byteOffset, uint32_t byteCount, SoundRegions& regions) override;
  void Unlock(const SoundRegions& regions) override;

 private:
  std::mutex mutex_;  // the cursor is read from both threads
  ClockCursor cursor_;
  RingMemory memory_;
};

}  // namespace platform::audio

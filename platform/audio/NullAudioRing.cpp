/*
 * Plays nothing: the cursor follows the clock alone, and written regions are committed to a ring
 * that is not read here.
 */
#include "platform/audio/NullAudioRing.h"

namespace platform::audio {

bool NullAudioRing::Play() {
  std::lock_guard lock(mutex_);
  cursor_.Start(0);
  return true;
}

void NullAudioRing::Stop() {
  std::lock_guard lock(mutex_);
  cursor_.Stop();
}

uint32_t NullAudioRing::PlayCursor() {
  std::lock_guard lock(mutex_);
  // Frames become bytes: half a second in gives 22050 * 4 = 88200.
  return cursor_.Frame() * kBytesPerFrame;
}

bool NullAudioRing::Lock(uint32_t byteOffset, uint32_t byteCount, SoundRegions& regions) {
  return memory_.Lock(byteOffset, byteCount, regions);
}

void NullAudioRing::Unlock(const SoundRegions& regions) { memory_.Commit(regions); }

}  // namespace platform::audio

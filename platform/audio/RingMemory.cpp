/*
 * Holds two equal buffers: writers fill staging_ at the same positions that Commit then copies
 * into ring_, and Play takes frames out of ring_ and zeroes them. There is no locking here, so
 * callers must keep Commit and Play from overlapping.
 */
#include "platform/audio/RingMemory.h"

#include <algorithm>
#include <cstring>

namespace platform::audio {

RingMemory::RingMemory() : ring_(size_t(kFrames) * 2, 0), staging_(size_t(kFrames) * 2, 0) {}

bool RingMemory::Lock(uint32_t byteOffset, uint32_t byteCount, SoundRegions& regions) {
  constexpr uint32_t kFrameBytes = SoundRing::kBytesPerFrame;
  if (byteOffset >= kBytes || byteCount == 0 || byteCount > kBytes || byteOffset % kFrameBytes != 0 ||
      byteCount % kFrameBytes != 0)
    return false;
  // Offset 352000 with 1600 bytes gives 800 up to the end at 352800 and 800 from the start.
  uint32_t firstBytes = std::min(byteCount, kBytes - byteOffset);
  regions = {};
  regions.first = staging_.data() + byteOffset / 2;
  regions.firstBytes = firstBytes;
  if (firstBytes < byteCount) {
    regions.second = staging_.data();
    regions.secondBytes = byteCount - firstBytes;
  }
  return true;
}

void RingMemory::Commit(const SoundRegions& regions) {
  auto copy = [this](const int16_t* from, uint32_t bytes) {
    if (from == nullptr || bytes == 0) return;
    // The distance into staging_ is the ring position, so the regions must come from this object's
    // Lock.
    size_t index = size_t(from - staging_.data());
    std::memcpy(ring_.data() + index, from, bytes);
  };
  copy(regions.first, regions.firstBytes);
  copy(regions.second, regions.secondBytes);
}

void RingMemory::Play(uint32_t frame, int16_t* out, uint32_t frames) {
  frame %= kFrames;
  while (frames > 0) {
    uint32_t run = std::min(frames, kFrames - frame);
    int16_t* from = ring_.data() + size_t(frame) * 2;
    std::memcpy(out, from, size_t(run) * 4);
    std::memset(from, 0, size_t(run) * 4);
    out += size_t(run) * 2;
    frames -= run;
    frame = 0;
  }
}

}  // namespace platform::audio

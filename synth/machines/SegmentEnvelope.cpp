/*
 * Finds the segment that holds the counter and interpolates inside it, keeping no state between
 * calls.
 */
#include "synth/machines/SegmentEnvelope.h"

namespace synth {

float SegmentEnvelope::At(uint32_t c, bool& ended) const {
  ended = false;
  // The strict comparisons skip a segment of length zero, so its division is never reached.
  if (c < attack) return static_cast<float>(c) / static_cast<float>(attack);
  if (c < attack + decay)
    return (1.0f - static_cast<float>(c - attack) / static_cast<float>(decay)) * (1.0f - sustainLevel) + sustainLevel;
  const uint32_t releaseStart = attack + decay + sustainTime;
  if (c < releaseStart) return sustainLevel;
  if (c < releaseStart + release)
    return (1.0f - static_cast<float>(c - releaseStart) / static_cast<float>(release)) * sustainLevel;
  ended = true;
  return 0.0f;
}

}  // namespace synth

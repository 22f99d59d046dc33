/*
 * Steps the envelope one sample per call, with one counter that runs through attack, decay and
 * sustain and restarts for the release. level_ keeps the last value before the release, which then
 * fades from it.
 */
#include "synth/machines/TimedEnvelope.h"

namespace synth {

float TimedEnvelope::Next() {
  if (releasing_) {
    // The counter stops one past release_, so IsFinished stays true and the counter cannot
    // overflow.
    if (counter_ > release_) return 0.0f;
    // A zero release ends at once; dividing by it would give NaN.
    const float value =
        release_ == 0 ? 0.0f : (1.0f - static_cast<float>(counter_) / static_cast<float>(release_)) * level_;
    ++counter_;
    return value;
  }
  const int32_t c = counter_;
  if (c < attack_) {
    level_ = static_cast<float>(c) / static_cast<float>(attack_);
  } else if (c < attack_ + decay_) {
    level_ =
        (1.0f - static_cast<float>(c - attack_) / static_cast<float>(decay_)) * (1.0f - sustainLevel_) + sustainLevel_;
  } else {
    level_ = sustainLevel_;
  }
  counter_ = c + 1;
  if (counter_ > attack_ + decay_ + sustainTime_) {
    releasing_ = true;
    counter_ = 0;
  }
  return level_;
}

}  // namespace synth

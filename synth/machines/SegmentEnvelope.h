// Envelope as a pure function of a sample counter: attack, decay, timed
// sustain, release, then silence. Grains and granular voices keep only
// their counter, so 128 grains cost 128 integers of envelope state.
#pragma once

#include <cstdint>

namespace synth {

struct SegmentEnvelope {
  uint32_t attack = 0, decay = 0, sustainTime = 0, release = 0;
  float sustainLevel = 0;

  // Level at `counter`; `ended` turns true once every segment has passed.
  float At(uint32_t counter, bool& ended) const;
  // Counter at which the release begins.
  uint32_t ReleaseStart() const { return attack + decay + sustainTime; }
};

}  // namespace synth

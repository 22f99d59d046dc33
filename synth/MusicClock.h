// The music clock the show runs on: milliseconds of music heard, counted on
// the host's counter so it is smooth from frame to frame, and pulled back
// onto the audible position whenever the two drift more than half a second
// apart. Read on the main thread only.
#pragma once

#include <cstdint>

#include "synth/AudioRing.h"

namespace synth {

class MusicClock {
 public:
  // Sets the origin to `counter` (the host's counter now) and forgets any
  // time counted or corrected before.
  void Start(int64_t counter);
  // `heardFrame` is the song frame now at the play cursor (negative while
  // the ring still plays its first silence); the music started at
  // `startFrame`. Until the first frame after the start is heard the clock
  // stands at the start, without counting; from then on it counts on
  // `host`'s counter.
  uint32_t Read(int32_t heardFrame, int32_t startFrame, AudioHost& host);

 private:
  int64_t counterOrigin_ = 0;
  double elapsedSeconds_ = 0.0;
  int32_t clockOffset_ = 0;  // milliseconds added by resynchronisations
};

}  // namespace synth

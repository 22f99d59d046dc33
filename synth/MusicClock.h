// The music clock the show runs on: milliseconds of music heard, counted on
// the host's counter so it is smooth from frame to frame, and pulled back
// onto the audible position whenever the two drift more than half a second
// apart. An audio thread that has written nothing for kStuckSeconds no longer
// holds it back: the clock then counts on alone, so the show still ends. Read
// on the main thread only.
#pragma once

#include <cstdint>

#include "synth/AudioRing.h"

namespace synth {

// Clock milliseconds as the scene script's seconds, in single precision: the
// one conversion from the clock's whole milliseconds to the frame's time.
float MusicSeconds(uint32_t milliseconds);

class MusicClock {
 public:
  // Longer than any stall the ring rides out (a stall, then up to a second's
  // wait for the play cursor to come round).
  static constexpr double kStuckSeconds = 5.0;

  // Sets the origin to `counter` (the host's counter now) and forgets any
  // time counted or corrected before.
  void Start(int64_t counter);
  // `heardFrame` is the song frame now at the play cursor (negative while
  // the ring still plays its first silence) and `writtenFrame` the audio
  // thread's frame count, which moves while it writes; the music started at
  // `startFrame`. Until the first frame after the start is heard the clock
  // stands at the start, without counting; from then on it counts on
  // `host`'s counter.
  uint32_t Read(int32_t heardFrame, int32_t writtenFrame, int32_t startFrame, AudioHost& host);
  // True while the audio thread has written nothing for kStuckSeconds on
  // the counter (from Start on, so also before anything was heard).
  bool WriterStuck() const { return writerStuck_; }

 private:
  int64_t counterOrigin_ = 0;
  double elapsedSeconds_ = 0.0;
  int32_t clockOffset_ = 0;  // milliseconds added by resynchronisations
  int32_t lastWritten_ = 0;
  int64_t lastWriteCounter_ = 0;  // the counter when lastWritten_ last moved
  bool writerStuck_ = false;
};

}  // namespace synth

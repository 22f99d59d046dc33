// Attack, decay, timed sustain and release, counted in samples. Unlike a
// gate-held envelope it lets go by itself once the sustain time has run
// out, so a note needs no note off to end.
#pragma once

#include <cstdint>

namespace synth {

class TimedEnvelope {
 public:
  // Segment lengths in samples and the sustain level (0..1).
  void SetTimes(int32_t attack, int32_t decay, float sustainLevel, int32_t sustainTime, int32_t release) {
    attack_ = attack;
    decay_ = decay;
    sustainLevel_ = sustainLevel;
    sustainTime_ = sustainTime;
    release_ = release;
  }

  // Begins the attack from the start.
  void Start() {
    counter_ = 0;
    releasing_ = false;
  }
  // Enters the release from the level reached; a second call changes nothing.
  void Release() {
    if (!releasing_) {
      counter_ = 0;
      releasing_ = true;
    }
  }
  // A legato note holds the envelope: back to the start of the sustain.
  void RestartSustain() {
    if (!releasing_ && counter_ > attack_ + decay_) counter_ = attack_ + decay_;
  }
  bool IsFinished() const { return releasing_ && counter_ > release_; }

  // The level for one sample.
  float Next();

 private:
  int32_t attack_ = 0, decay_ = 0, sustainTime_ = 0, release_ = 0;
  float sustainLevel_ = 0;
  float level_ = 0;
  // A new envelope is finished: nothing sounds until Start.
  int32_t counter_ = INT32_MAX;
  bool releasing_ = true;
};

}  // namespace synth

// The simulated head: at rest at the tracking origin, or turning slowly
// left and right and nodding a little (the scripted look-around), with the
// eyes half the interpupillary distance to either side of it.
#pragma once

#include "simhmd/HeadsetMath.h"

namespace simhmd {

class Tracking {
 public:
  Tracking(bool lookAround, float ipd) : lookAround_(lookAround), ipd_(ipd) {}

  // Head pose at `seconds` of runtime time, relative to the current origin.
  Pose HeadAt(double seconds) const;
  // The eye relative to the head: no turn, shifted along the head's X axis.
  Pose HeadToEye(int eye) const;
  // Makes the head's present heading the forward direction of the origin.
  void Recenter(double seconds);
  float Ipd() const { return ipd_; }

 private:
  Pose RawHeadAt(double seconds) const;

  bool lookAround_;
  float ipd_;
  float originYaw_ = 0.0f;
};

}  // namespace simhmd

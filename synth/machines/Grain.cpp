/*
 * Sets constant-power pan gains: within 0..1 their squares sum to 1.
 */
#include "synth/machines/Grain.h"

namespace synth {

void Grain::SetPan(float value) {
  pan = value;
  leftGain = std::sqrt(std::max(0.0f, 1.0f - value));
  rightGain = std::sqrt(std::max(0.0f, value));
}

}  // namespace synth

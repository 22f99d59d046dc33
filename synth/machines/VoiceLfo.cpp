#include "synth/machines/VoiceLfo.h"

#include <cmath>

namespace synth {

float VoiceLfo::Next() {
  // The phase grows without bound; the sine reads it at float resolution.
  const double at = static_cast<float>(phase_);
  const float value = static_cast<float>((std::sin(at) + 1.0) * 0.5);
  phase_ += increment_;
  return value;
}

}  // namespace synth

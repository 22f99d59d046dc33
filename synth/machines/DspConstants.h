// Constants shared by every DSP routine of the synthesizer.
#pragma once

#include "synth/SampleRate.h"

namespace synth {

// Added at fixed points of recursive filters to keep their state away from
// denormal numbers. The additions are part of the arithmetic: golden outputs
// depend on them, so keep them exactly where they are.
constexpr float kAntiDenormal = 1e-24f;

}  // namespace synth

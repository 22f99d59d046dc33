// The synthesizer's one sample rate: stereo frames a second, for the
// machines' arithmetic, the audio thread and its clock, and the files the
// tools render. The sound output names its own (it cannot include the
// synthesizer); the program checks that the two agree where they meet.
#pragma once

#include <cstdint>

namespace synth {

constexpr int32_t kSampleRate = 44100;

}  // namespace synth

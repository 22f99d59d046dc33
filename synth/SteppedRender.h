// Drives a Synthesizer the way the audio thread does on an idle system: each
// wake-up the play cursor frees `step` more frames, a row boundary cuts a
// step and its remainder is asked for with the next one. Offline renders
// sound like the live show this way, and a late start renders up to its
// start frame without output.
#pragma once

#include <cstdint>
#include <functional>

#include "synth/Synthesizer.h"

namespace synth {

// Frames the audio thread's 3 ms sleep frees on an idle system: the step of
// offline renders and of silent renders.
constexpr int32_t kLiveFramesPerStep = 132;

// Gets every block a render sends out, with its frame count; false stops
// the render there (its output could not be kept).
using BlockSink = std::function<bool(const float*, int32_t)>;

// Renders `frames` by the stepped rule. `sink` (may be empty) gets every
// block. `block` holds 2 * Synthesizer::kMaxBlockFrames floats.
void RenderStepped(Synthesizer& synthesizer, int64_t frames, int32_t step, float* block, const BlockSink& sink);

// Renders at least `from` frames without output, by the same rule, up to
// the first frame at or after `from` where a drive from the start has no
// frames left over from a row cut; returns that frame. Whatever then
// renders from there by the rule sounds as in a drive from the start.
int64_t RenderSilently(Synthesizer& synthesizer, int64_t from, int32_t step, float* block);

}  // namespace synth

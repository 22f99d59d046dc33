// How long the show lasts: it ends when the music clock reaches this many
// seconds, and a render of the whole show (the capture, the song files) is
// this long. Here, at the lowest layer that needs it, so the programs, the
// scene script, the tools and the offline renderer share one value.
#pragma once

namespace synth {

// In single precision: the frame loop compares the clock's seconds with it.
constexpr float kShowLength = 82.0f;

}  // namespace synth

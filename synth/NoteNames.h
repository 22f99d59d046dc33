// Note names of the song text ("C-4", "F#3") and the note bytes they stand
// for: octave in the high nibble, semitone 1..12 in the low.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace synth {

// Note byte of a name such as "C-4" or "F#3" (octave 0..15); nothing when
// `text` is not a note name.
std::optional<uint8_t> ParseNoteName(std::string_view text);
// "C-4" for 0x41; empty when the byte is not a note (semitone outside 1..12).
std::string NoteName(uint8_t note);

}  // namespace synth

/*
 * Converts between a note's text and its byte through one table of two-character semitone names,
 * so both directions agree.
 */
#include "synth/NoteNames.h"

#include <charconv>

#include "synth/machines/NoteFrequencyTable.h"

namespace synth {
namespace {

constexpr const char* kSemitones[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

}  // namespace

std::optional<uint8_t> ParseNoteName(std::string_view text) {
  if (text.size() < 3 || text.size() > 4) return std::nullopt;
  for (int s = 0; s < 12; ++s) {
    if (text.substr(0, 2) != kSemitones[s]) continue;
    unsigned octave = 0;
    auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), octave);
    if (ec != std::errc() || end != text.data() + text.size() || octave > 15) return std::nullopt;
    // The stored semitone is the table index plus one: "F#3" matches index 6 and gives 3 << 4 | 7
    // = 0x37.
    return uint8_t(octave << 4 | unsigned(s + 1));
  }
  return std::nullopt;
}

std::string NoteName(uint8_t note) {
  int semitone = note & 15;
  if (semitone < 1 || semitone > 12 || note == kNoteOff) return {};
  return std::string(kSemitones[semitone - 1]) + std::to_string(note >> 4);
}

}  // namespace synth

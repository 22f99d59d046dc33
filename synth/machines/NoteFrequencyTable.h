// Note bytes and their frequencies. A note byte is 0 (no event), 255 (note
// off) or octave << 4 | semitone, semitone 1..12 with 1 = C; 0x41 is middle C.
#pragma once

#include <array>
#include <cstdint>

namespace synth {

constexpr uint8_t kNoNote = 0;
constexpr uint8_t kNoteOff = 255;

// Each note-playing machine keeps its own copy, built in its constructor.
class NoteFrequencyTable {
 public:
  static constexpr int kSize = 255;
  NoteFrequencyTable();
  // Hertz for note byte `note` (0..254; 255 is never looked up).
  float operator[](uint8_t note) const { return hz_[note < kSize ? note : kSize - 1]; }

 private:
  std::array<float, kSize> hz_{};
};

}  // namespace synth

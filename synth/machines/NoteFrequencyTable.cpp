/*
 * Fills the equal-tempered table; 0x41 is 48 semitones above 16.3516 Hz, about 261.63 Hz.
 */
#include "synth/machines/NoteFrequencyTable.h"

#include <cmath>

namespace synth {

NoteFrequencyTable::NoteFrequencyTable() {
  for (int i = 0; i < kSize; ++i) {
    int semitones = 12 * (i >> 4) + (i & 15) - 1;
    hz_[i] = float(16.3516 * std::pow(2.0, semitones / 12.0));
  }
}

}  // namespace synth

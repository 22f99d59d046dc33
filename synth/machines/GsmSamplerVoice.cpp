/*
 * Plays a slot by moving a fractional position through its samples and adding the interpolated
 * value to both channels. SetNote turns the column's bytes into position, delay, step and gain,
 * and Render uses them up frame by frame until the position passes the end. Render does not test
 * playing_, so a stopped voice is silent only while its caller skips it.
 */
#include "synth/machines/GsmSamplerVoice.h"

#include <algorithm>
#include <cmath>

#include "synth/machines/DspConstants.h"
#include "synth/machines/NoteFrequencyTable.h"

namespace synth {

namespace {
constexpr uint8_t kRecordedPitchNote = 0x41;
}

GsmSamplerVoice::GsmSamplerVoice(const Slots* slots, const NoteFrequencyTable* notes) : slots_(slots), notes_(notes) {}

void GsmSamplerVoice::SetNote(const uint8_t* column) {
  position_ = 0.0f;
  volume_ = column[kVolume];
  effect_ = column[kEffect];
  effectValue_ = column[kEffectValue];
  const uint8_t note = column[kNote];
  if (note == kNoteOff) {
    playing_ = false;
    return;
  }
  if (note == kNoNote) return;
  delay_ = 0;
  slot_ = column[kSlot];
  if (volume_ == 0) volume_ = 128;
  const GsmSampleSlot* slot = Slot();
  if (effect_ != kNone && effectValue_ != kNone) {
    if (effect_ == kStartOffsetEffect) {
      const uint32_t length = slot ? slot->DecodedBytes() / 2 : 0;
      // The product is widened to 64 bits because a long sample times the byte can exceed 32. With
      // 1000 samples, value 51 starts at 200.
      position_ = static_cast<float>(static_cast<uint64_t>(length) * effectValue_ / 255);
    } else if (effect_ == kNoteDelayEffect) {
      delay_ = effectValue_ * 255;
    }
  }
  const double rate = slot ? slot->Format().samplesPerSecond : 0.0;
  // Note 0x41 makes the frequency ratio 1, so a slot stored at half of kSampleRate advances 0.5
  // sample per frame.
  step_ = static_cast<float>((*notes_)[note] / (*notes_)[kRecordedPitchNote] * (rate / kSampleRate));
  // The factor is 1/128: volume 128 is unity and 255 almost doubles the level.
  gain_ = volume_ * 0.0078125f;
  playing_ = true;
}

int32_t GsmSamplerVoice::Render(float* buffer, int32_t frames, float level) {
  const GsmSampleSlot* slot = Slot();
  if (!slot || !slot->HasPcm()) {
    playing_ = false;
    return 0;
  }
  const int16_t* pcm = slot->Pcm();
  const uint32_t length = slot->DecodedBytes() / 2;
  for (int32_t i = 0; i < frames; ++i) {
    if (delay_ > 0) {
      --delay_;
      continue;
    }
    if (length == 0) {
      playing_ = false;
      return 1;
    }
    const uint32_t index = static_cast<uint32_t>(std::floor(position_));
    // The position may equal length, since the end test below is strict; clamping makes the last
    // sample interpolate with itself instead of reading past the data.
    const float x0 = pcm[std::min(index, length - 1)] * level / 32767.0f;
    const float x1 = pcm[std::min(index + 1, length - 1)] * level / 32767.0f;
    const float out = ((x1 - x0) * (position_ - static_cast<float>(index)) + x0) * gain_;
    buffer[2 * i] += out;
    buffer[2 * i + 1] += out;
    position_ += step_;
    if (position_ > static_cast<float>(length)) {
      playing_ = false;
      return 1;
    }
  }
  return 1;
}

}  // namespace synth

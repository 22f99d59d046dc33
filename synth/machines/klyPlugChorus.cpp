/*
 * Processes stereo frames in place against one mono ring of samples. For each frame a sine sets
 * the delay, two neighbouring taps blend into one wet value, the input is recorded, and the mode
 * decides how wet meets each channel. The write position and sweep counter persist between calls,
 * so the sweep runs on across block borders.
 */
#include "synth/machines/klyPlugChorus.h"
#include "synth/SampleRate.h"

#include <cmath>

namespace synth {

klyPlugChorus::klyPlugChorus(const MachineBlock& block) : klyMachine(block), line_(kLineFrames, 0.0f) {}

void klyPlugChorus::AdvanceRow() { ApplyNextRow(params_, kParamCount); }

int32_t klyPlugChorus::Process(float* buffer, int32_t frames, float level) {
  const float omega = static_cast<float>(params_[kRate] / 25.5 * 2.0 * 3.14159 / kSampleRate);
  const uint8_t depth = params_[kDepth];
  const uint8_t mode = params_[kMode];
  for (int32_t i = 0; i < frames; ++i) {
    float* frame = buffer + 2 * i;
    const float sweep = static_cast<float>(std::sin(static_cast<float>(sweepCounter_) * omega));
    // The 1.1 keeps the delay from going negative when the sine reaches -1: depth 255 sweeps from
    // 25.5 to 535.5 frames.
    const float delay = static_cast<float>((sweep + 1.1) * depth);
    const int32_t whole = static_cast<int32_t>(delay);
    const float frac = delay - static_cast<float>(whole);
    // The read happens before this frame is written, so a delay below one
    // frame reaches back a whole line length for the first tap.
    const float index = static_cast<float>(writeIndex_);
    const float line = static_cast<float>(kLineFrames);
    // Adding the line length first keeps the operand positive, as % would keep a minus sign: write
    // index 0 with delay 25.5 gives taps 88174 and 88173.
    const int32_t pa = static_cast<int32_t>(index - delay + line) % kLineFrames;
    const int32_t pb = static_cast<int32_t>(index - delay - 1.0f + line) % kLineFrames;
    const float wet = (1.0f - frac) * line_[pa] + line_[pb] * frac + 1e-24f;
    // Stored before the mode overwrites the frame, so no wet signal feeds back.
    line_[writeIndex_] = frame[0];
    writeIndex_ = (writeIndex_ + 1) % kLineFrames;

    for (int ch = 0; ch < 2; ++ch) {
      const float in = frame[ch];
      switch (mode) {
        case kReplace:
          frame[ch] = wet;
          break;
        case kAdd:
          frame[ch] = in + wet;
          break;
        case kSubtract:
          frame[ch] = in - wet;
          break;
        case kDelayedMinusDry:
          frame[ch] = wet - in;
          break;
        case kMultiply:
          frame[ch] = in / level * (wet / level) * level;
          break;
        default:
          break;  // unknown modes leave the frame alone; the line still records
      }
    }
    ++sweepCounter_;
  }
  return 1;
}

}  // namespace synth

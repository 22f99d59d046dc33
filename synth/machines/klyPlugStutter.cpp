/*
 * Applies one of four effects in place, frame by frame. AdvanceRow only notes a written mode; the
 * next Process call switches to it and resets the running state. counter_, the frames since that
 * restart, is the phase for all four effects and the write position for Record, so it must advance
 * once per frame, after the effect has run.
 */
#include "synth/machines/klyPlugStutter.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

constexpr uint32_t kSliceUnit = 88;  // about 2 ms
constexpr uint32_t kGateFade = 100;
constexpr uint32_t kGrainUnit = 8;
constexpr int32_t kGrainFade = 64;
// 2 to the power 30 is the largest power of two an int32_t can hold.
constexpr uint8_t kMaxCrushExponent = 30;

uint32_t AtLeastOne(uint8_t v) { return v == 0 ? 1u : v; }

// Truncation toward zero that stays defined for values an int cannot hold.
int32_t TruncateToInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

}  // namespace

klyPlugStutter::klyPlugStutter(const MachineBlock& block)
    : klyMachine(block), recording_(2 * static_cast<size_t>(kRecordFrames), 0.0f) {
  params_[kGateHalfPeriod] = 1;
  params_[kRepeatSlice] = 1;
}

void klyPlugStutter::AdvanceRow() {
  const uint8_t* row = TakeNextRow();
  if (!row) return;
  if (row[kMode] != kKeepValue) pendingMode_ = row[kMode];
  for (int j = kGateHalfPeriod; j < kParamCount; ++j)
    if (row[j] != kKeepValue) params_[j] = row[j];
}

// Keeps the first frames after a restart, up to limit, and drops later ones, so the recording
// stays fixed from then on.
void klyPlugStutter::Record(const float* frame, uint32_t limit) {
  if (counter_ >= limit) return;
  recording_[2 * counter_] = frame[0];
  recording_[2 * counter_ + 1] = frame[1];
}

// Leaves the first half of each period untouched and closes the second with a fade at each end.
// Byte 10 gives a half of 880: gain falls from 1 at frame 880 to 0.01 at 979, stays 0, then climbs
// from 0.01 at 1661 to 0.99 at 1759.
void klyPlugStutter::Gate(float* frame) {
  const uint32_t half = AtLeastOne(params_[kGateHalfPeriod]) * kSliceUnit;
  const uint32_t u = counter_ % (2 * half);
  if (u < half) return;
  float gain = 0.0f;
  if (u - half < kGateFade)
    gain = static_cast<float>(static_cast<int32_t>(half + kGateFade - u)) / 100.0f;
  else if (2 * half - u <= kGateFade - 1)
    gain = static_cast<float>(static_cast<int32_t>(u + kGateFade - 2 * half)) / 100.0f;
  frame[0] *= gain;
  frame[1] *= gain;
}

// Recording comes first because on the first pass source equals counter_, the frame just stored.
// Byte 2 gives a slice of 176; back and forth then plays 0 to 175 and 176 down to 1. source never
// passes counter_, so nothing from before the restart is heard.
void klyPlugStutter::Repeat(float* frame) {
  Record(frame, kRepeatRecordFrames);
  const uint32_t slice = AtLeastOne(params_[kRepeatSlice]) * kSliceUnit;
  const uint32_t j = counter_ % slice;
  uint32_t source;
  switch (params_[kRepeatDirection]) {
    case 0:
      source = j;
      break;
    case 1:
      source = counter_ % (2 * slice) < slice ? j : slice - j;
      break;
    default:
      return;
  }
  frame[0] = recording_[2 * source];
  frame[1] = recording_[2 * source + 1];
}

void klyPlugStutter::Crush(float* frame, float level) {
  const uint32_t hold = AtLeastOne(params_[kCrushHold]);
  if (counter_ % hold == 0) {
    const int32_t step = int32_t(1) << std::min(params_[kCrushExponent], kMaxCrushExponent);
    auto requantise = [&](float x) {
      // With exponent 8 the step is 256: 0.3 becomes 19660, drops to 19456 and comes out as
      // 0.296875. The remainder takes the sign of k, so negative values also move toward zero.
      const int32_t k = TruncateToInt32(static_cast<double>(x / level * 65536.0f));
      return static_cast<float>(k - k % step) / 65536.0f * level;
    };
    heldLeft_ = requantise(frame[0]);
    heldRight_ = requantise(frame[1]);
  }
  frame[0] = heldLeft_;
  frame[1] = heldRight_;
}

// Reads at normal speed within a grain while the grain starts move at speed / 254, so the tempo
// changes but not the pitch. Speed 127 with grain byte 100 starts a grain every 800 frames, each
// 400 frames further into the recording.
void klyPlugStutter::Stretch(float* frame) {
  Record(frame, kStretchRecordFrames);
  const uint32_t grain = AtLeastOne(params_[kStretchGrain]) * kGrainUnit;
  if (counter_ % grain == 0) {
    previousRead_ = currentRead_;
    currentRead_ = nextGrainStart_;
    crossfade_ = 0;
  }
  if (currentRead_ < static_cast<float>(kStretchRecordFrames)) {
    const float w = static_cast<float>(std::min(crossfade_, kGrainFade)) / kGrainFade;
    ++crossfade_;
    // The previous grain runs at most a grain length past the recording,
    // which the buffer's spare second covers; the clamp only makes that
    // independent of how the grain length changed along the way.
    const size_t last = kRecordFrames - 1;
    const size_t a = std::min(static_cast<size_t>(previousRead_), last);
    const size_t b = static_cast<size_t>(currentRead_);
    frame[0] = recording_[2 * a] * (1.0f - w) + recording_[2 * b] * w;
    frame[1] = recording_[2 * a + 1] * (1.0f - w) + recording_[2 * b + 1] * w;
  } else {
    frame[0] = 0.0f;
    frame[1] = 0.0f;
  }
  previousRead_ += 1.0f;
  currentRead_ += 1.0f;
  nextGrainStart_ += params_[kStretchSpeed] / 254.0f;
}

int32_t klyPlugStutter::Process(float* buffer, int32_t frames, float level) {
  if (pendingMode_ != kNoPendingMode) {
    runningMode_ = pendingMode_;
    pendingMode_ = kNoPendingMode;
    counter_ = 0;
    previousRead_ = 0.0f;
    currentRead_ = 0.0f;
    nextGrainStart_ = 0.0f;
    crossfade_ = 0;
  }
  if (runningMode_ < kGate || runningMode_ > kStretch) return 1;
  for (int32_t i = 0; i < frames; ++i) {
    float* frame = buffer + 2 * i;
    switch (runningMode_) {
      case kGate:
        Gate(frame);
        break;
      case kRepeat:
        Repeat(frame);
        break;
      case kCrush:
        Crush(frame, level);
        break;
      case kStretch:
        Stretch(frame);
        break;
      default:
        break;
    }
    ++counter_;
  }
  return 1;
}

}  // namespace synth

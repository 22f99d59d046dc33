/*
 * Renders three percussion voices into a mono sum that replaces the buffer contents. Rows only
 * store parameter bytes; the next Process call turns nonzero trigger bytes into restarted voices
 * before it renders. An envelope position counts progress from 0, and an amplitude envelope past 1
 * silences its voice. Lengths are turned into rates at the trigger, while shapes and pitches are
 * read afresh for each block.
 */
#include "synth/machines/klyPlugDrumSynth.h"

#include <limits>

#include "synth/machines/DspConstants.h"
#include "synth/machines/DspTables.h"

namespace synth {

namespace {

// Per-frame advance of an envelope that lasts `length` / 256 seconds. A zero
// length is an envelope that is over after one frame.
float EnvelopeRate(uint8_t length) {
  // Adding infinity to the position fails the <= 1 test from the next frame on.
  if (length == 0) return std::numeric_limits<float>::infinity();
  // A length of 128 advances by 2 / kSampleRate per frame, so position 1 is reached after half a
  // second.
  return static_cast<float>(256.0 / length / kSampleRate);
}

float Amplitude(uint8_t trigger) { return static_cast<float>(trigger / 255.0); }

uint16_t Shape(uint8_t byte) { return static_cast<uint16_t>(byte * 256); }

}  // namespace

klyPlugDrumSynth::klyPlugDrumSynth(const MachineBlock& block) : klyMachine(block), tables_(block.tables) {}

void klyPlugDrumSynth::AdvanceRow() { ApplyNextRow(params_, kParamCount); }

// Clearing each trigger byte makes it fire once; params_ outlives the block, so a byte left set
// would restart its voice on every Process call.
void klyPlugDrumSynth::ConsumeTriggers() {
  if (params_[kToneTrigger] != 0) {
    tone_.Restart(Amplitude(params_[kToneTrigger]), EnvelopeRate(params_[kTonePitchLength]),
                  EnvelopeRate(params_[kToneAmpLength]));
    params_[kToneTrigger] = 0;
  }
  if (params_[kBlendTrigger] != 0) {
    blend_.Restart(Amplitude(params_[kBlendTrigger]), EnvelopeRate(params_[kBlendPitchLength]),
                   EnvelopeRate(params_[kBlendAmpLength]));
    // Latched with the hit, so a later change waits for the next trigger. Byte 255 gives 0.996,
    // which leaves a trace of noise in the blend.
    blendToneShare_ = static_cast<float>(params_[kBlendToneShare] * 0.00390625);
    params_[kBlendTrigger] = 0;
  }
  if (params_[kNoiseTrigger] != 0) {
    noise_.amp.position = 0.0f;
    noise_.amplitude = Amplitude(params_[kNoiseTrigger]);
    noise_.amp.rate = EnvelopeRate(params_[kNoiseAmpLength]);
    params_[kNoiseTrigger] = 0;
  }
}

int32_t klyPlugDrumSynth::Process(float* buffer, int32_t frames, float level) {
  ConsumeTriggers();
  DspTables& t = *tables_;
  const float hi = static_cast<float>(params_[kToneEndPitch] * 21.5);
  const float lo = static_cast<float>(params_[kToneSweep] * 21.5);
  // The curve value is scaled by this range and added to hi. With end pitch 4 and sweep 2, hi is
  // 86 and lo is 43: a curve value of 1 gives 129, and 0 gives 86.
  const float range = hi - lo;
  const float blendPitch = static_cast<float>(params_[kBlendStartPitch] * 21.5);

  bool anyRunning = false;
  float toneFrequency = 0.0f;
  float blendFrequency = 0.0f;
  for (int32_t i = 0; i < frames; ++i) {
    // Pitch follows its curve in steps of 8 frames, counted from the block start.
    if (i % 8 == 0) {
      toneFrequency = t.CurveLookup(tone_.pitch.position, Shape(params_[kTonePitchShape])) * range + hi;
      blendFrequency = t.CurveLookup(blend_.pitch.position, Shape(params_[kBlendPitchShape])) * blendPitch;
    }
    float toneOut = 0.0f;
    if (tone_.amp.Running()) {
      toneOut = tone_.amplitude *
                (t.CurveLookup(tone_.amp.position, Shape(params_[kToneAmpShape])) * t.SineLookup(tone_.phase));
    }
    // The noise voice draws before the blend voice: both walk the same table.
    float noiseOut = 0.0f;
    if (noise_.amp.Running()) {
      const float n = (t.NextNoise() - 0.5f) * 2.0f;
      noiseOut = noise_.amplitude * (t.CurveLookup(noise_.amp.position, Shape(params_[kNoiseAmpShape])) * n);
    }
    float blendOut = 0.0f;
    if (blend_.amp.Running()) {
      const float m = (t.NextNoise() - 0.5f) * 2.0f;
      const float s = t.SineLookup(blend_.phase);
      const float mix = m * (1.0f - blendToneShare_) + blendToneShare_ * s;
      blendOut = blend_.amplitude * (t.CurveLookup(blend_.amp.position, Shape(params_[kBlendAmpShape])) * mix);
    }
    // Collected before the positions advance, so the block in which the last voice ends still
    // reports sound.
    anyRunning = anyRunning || tone_.amp.Running() || noise_.amp.Running() || blend_.amp.Running();

    const float out = ((noiseOut + toneOut) + blendOut) * level;
    buffer[2 * i] = out;
    buffer[2 * i + 1] = out;

    // Advancing after the output lets a freshly triggered voice sound its first frame at position
    // 0.
    tone_.amp.position += tone_.amp.rate;
    tone_.pitch.position += tone_.pitch.rate;
    tone_.phase = static_cast<float>(tone_.phase + toneFrequency * 0.5 / kSampleRate);
    blend_.pitch.position += blend_.pitch.rate;
    blend_.amp.position += blend_.amp.rate;
    blend_.phase = static_cast<float>(blend_.phase + blendFrequency * 0.5 / kSampleRate);
    noise_.amp.position += noise_.amp.rate;
  }
  return anyRunning ? 1 : 0;
}

}  // namespace synth

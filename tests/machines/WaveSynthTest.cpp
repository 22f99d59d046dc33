// The unison wave synth: copy panning, waveform pitch, glide, voice
// alternation, envelope end, cutoff clamping and out-of-range settings.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Random.h"
#include "synth/MachineTypes.h"
#include "synth/machines/BiquadFilter.h"
#include "synth/machines/WaveSynthVoice.h"
#include "synth/machines/klyPlugWaveSynth.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using namespace synth;
using P = klyPlugWaveSynth::Param;

// Each voice under comparison is built right after reseeding with this value. Two voices then
// start with the same unison phases, so their outputs can be compared sample by sample.
constexpr uint32_t kSeed = 4242;

// One oscillator at full level, no filter, instant attack, a sustain of
// one second and no release.
Row Patch(uint8_t waveform, uint8_t copies = 1) {
  // Zero is not neutral for the signed settings: transposes and modulation depths are centred on
  // 128, so they are set below. Left at 0 they would mean full downward transpose or modulation.
  Row p(P::kParamCount, 0);
  p[P::kCopies] = copies;
  p[P::kOsc1Waveform] = waveform;
  p[P::kOsc1Level] = 254;
  p[P::kOsc1Transpose] = p[P::kOsc2Transpose] = p[P::kOsc3Transpose] = 128;
  p[P::kAmpSustain] = 254;
  p[P::kAmpSustainTime] = 10;
  p[P::kFilterEnvelopeDepth] = p[P::kLfoDepth] = 128;
  return p;
}

// Note columns follow the fixed parameters in a track row, so the note must be appended last. The
// row is taken by value, leaving the caller's patch reusable.
Row WithNote(Row row, uint8_t note) {
  row.push_back(note);
  return row;
}

// A voice on `params` playing `note`, with unison phases from kSeed.
std::unique_ptr<WaveSynthVoice> PlayingVoice(const NoteFrequencyTable& notes, const Row& params, uint8_t note = 0x41) {
  // Seeding has to come before the voice exists, because the voice is handed the generator and
  // draws its phases from it.
  platform::Srand(kSeed);
  auto voice = std::make_unique<WaveSynthVoice>(notes, platform::ThreadRandom());
  voice->UpdateSettings(params.data());
  voice->SetNote(note);
  return voice;
}

Frames RenderVoice(WaveSynthVoice& voice, int32_t frames) {
  Frames out = Silence(frames);
  voice.Render(out.data(), frames, 1.0f);
  return out;
}

// Looks at the left channel only. A saw climbs through zero once a cycle and its drop goes from
// positive to negative, which is not counted, so the result is the number of cycles.
int RisingZeroCrossings(const Frames& f) {
  int count = 0;
  for (size_t i = 2; i < f.size(); i += 2) count += f[i - 2] < 0 && f[i] >= 0;
  return count;
}

TEST(WaveSynthVoice, NeighbouringCopiesSitOnOppositeSides) {
  const NoteFrequencyTable notes;
  Row params = Patch(WaveSynthVoice::kSaw, 3);
  auto voice = PlayingVoice(notes, params);
  // One frame is enough: the first sample shows the drawn phases before any increment has been
  // added to them.
  const Frames out = RenderVoice(*voice, 1);

  // The phases the voice drew: copy by copy, three oscillators each.
  platform::Srand(kSeed);
  float phase[3][3];
  // The draw order is copy first, then oscillator, so swapping these loops would pair phases with
  // the wrong copies. Draws for copies past the third are discarded.
  for (int k = 0; k < WaveSynthVoice::kMaxCopies; ++k)
    for (int j = 0; j < 3; ++j) {
      const float r = static_cast<float>(platform::Rand()) / 32767.0f;
      if (k < 3) phase[k][j] = r;
    }
  float s[3];
  // A saw's value is its phase within the cycle minus 0.5; floor wraps a draw of exactly 1 back to
  // 0. The level byte gives 254/255, and the division by 3 is for the three oscillators, two of
  // which are at level 0.
  for (int k = 0; k < 3; ++k) s[k] = ((phase[k][0] - std::floor(phase[k][0])) - 0.5f) * (254 / 255.0f) / 3;
  const float a = 254 / 255.0f;
  // Spread 0: copy 0 hard right, copy 1 hard left, copy 2 (the odd one) centred.
  EXPECT_NEAR(out[0], (s[1] + 0.5f * s[2]) / 3 * a, 1e-6);
  EXPECT_NEAR(out[1], (s[0] + 0.5f * s[2]) / 3 * a, 1e-6);

  params[P::kStereoSpread] = 255;  // all copies centred
  auto centred = PlayingVoice(notes, params);
  const Frames both = RenderVoice(*centred, 64);
  // Exact equality holds only if every copy, including the unpaired one, gets the same weight on
  // both sides.
  for (size_t i = 0; i < both.size(); i += 2) EXPECT_EQ(both[i], both[i + 1]) << i;
}

TEST(WaveSynthVoice, TriangleSoundsAnOctaveBelowTheOtherWaveforms) {
  const NoteFrequencyTable notes;
  Row saw = Patch(WaveSynthVoice::kSaw);
  // The first oscillator is muted by its waveform so that the second one alone carries the
  // triangle. Transpose counts semitones from 128, so adding 12 doubles the pitch.
  Row triangleUp = Patch(WaveSynthVoice::kSilence);
  triangleUp[P::kOsc2Waveform] = WaveSynthVoice::kTriangle;
  triangleUp[P::kOsc2Level] = 254;
  triangleUp[P::kOsc2Transpose] = 128 + 12;
  Row triangle = triangleUp;
  triangle[P::kOsc2Transpose] = 128;

  // 44100 frames are one second, so the cycle counts read directly as Hz. The patch's sustain
  // lasts just as long, which keeps the note sounding throughout.
  const int sawCycles = RisingZeroCrossings(RenderVoice(*PlayingVoice(notes, saw), 44100));
  const int upCycles = RisingZeroCrossings(RenderVoice(*PlayingVoice(notes, triangleUp), 44100));
  const int downCycles = RisingZeroCrossings(RenderVoice(*PlayingVoice(notes, triangle), 44100));
  // 0x41 is 261.63 Hz in the table; the oscillators run at half of it.
  EXPECT_NEAR(sawCycles, 130.8, 1.5);
  EXPECT_NEAR(upCycles, sawCycles, 1);
  EXPECT_NEAR(downCycles, sawCycles / 2.0, 1);
}

TEST(WaveSynthVoice, CutoffIsClampedTo10And22000Hz) {
  const NoteFrequencyTable notes;
  struct Case {
    uint8_t cutoff, envelopeDepth, lfoDepth;
    float clampedHz;
  };
  // In each case the base cutoff and both modulation depths sit at the same extreme. The reference
  // filter is designed once, so the voice's cutoff must stay on its limit for all 2000 frames
  // despite the moving LFO.
  for (const Case c : {Case{0, 0, 0, 10.0f}, Case{254, 254, 254, 22000.0f}}) {
    Row raw = Patch(WaveSynthVoice::kSaw, 2);
    raw[P::kFilterQ] = 100;
    Row filtered = raw;
    filtered[P::kFilterType] = BiquadFilter::kLowPass;
    filtered[P::kCutoff] = c.cutoff;
    filtered[P::kFilterEnvelopeDepth] = c.envelopeDepth;
    filtered[P::kFilterSustain] = 254;
    filtered[P::kFilterSustainTime] = 10;
    filtered[P::kLfoDepth] = c.lfoDepth;
    filtered[P::kLfoRate] = 200;

    const Frames dry = RenderVoice(*PlayingVoice(notes, raw), 2000);
    const Frames wet = RenderVoice(*PlayingVoice(notes, filtered), 2000);
    // Each channel needs its own filter because Run carries state from sample to sample. Q byte
    // 100 maps to 100 / 255 x 10, about 3.92.
    BiquadFilter left, right;
    left.Design(BiquadFilter::kLowPass, c.clampedHz, 100 / 255.0f * 10.0f);
    right.Design(BiquadFilter::kLowPass, c.clampedHz, 100 / 255.0f * 10.0f);
    for (size_t i = 0; i < dry.size(); i += 2) {
      ASSERT_FLOAT_EQ(wet[i], left.Run(dry[i])) << c.clampedHz << " at " << i;
      ASSERT_FLOAT_EQ(wet[i + 1], right.Run(dry[i + 1])) << c.clampedHz << " at " << i;
    }
  }
}

TEST(BiquadFilter, DesignAngleIsRoundedToSinglePrecisionOnce) {
  // w = f x 6.2831854820251465 / 44100 rounded once; at these frequencies
  // rounding the product and the quotient separately moves w by one unit
  // in the last place, and the band-pass's b0 = (sin w / 2) / a0 with it.
  const float q = 1.0f;
  for (float hz : {10.5f, 11.5f, 13.5f, 17.5f}) {
    const float w = static_cast<float>(double(hz) * 6.2831854820251465 / 44100.0);
    const float s = static_cast<float>(std::sin(double(w)));
    const float alpha = s / (2.0f * q);
    const float b0 = (s / 2.0f) / (1.0f + alpha);
    // Compared exactly, since a tolerance would hide the one-unit difference this test is about.
    EXPECT_EQ(BiquadFilter::Coefficients(BiquadFilter::kBandPassSkirt, hz, q).b0, b0) << hz;
  }
}

TEST(WaveSynthVoice, ZeroReleaseStopsOnTheSampleAfterTheSustain) {
  const NoteFrequencyTable notes;
  // A square never passes gradually through zero, so every sounding frame can be required to be
  // well above silence.
  Row params = Patch(WaveSynthVoice::kSquare);
  params[P::kAmpSustainTime] = 1;  // 4410 samples: the sustain level sounds 4411 of them
  auto voice = PlayingVoice(notes, params);
  const Frames out = RenderVoice(*voice, 5000);
  for (size_t frame = 0; frame <= 4410; ++frame) ASSERT_GT(std::fabs(out[2 * frame]), 0.1) << frame;
  for (size_t frame = 4411; frame < 5000; ++frame) ASSERT_EQ(out[2 * frame], 0.0f) << frame;
  EXPECT_EQ(RenderVoice(*voice, 10), Silence(10));
  EXPECT_TRUE(voice->IsFinished());
}

TEST(WaveSynthVoice, SilentVoiceKeepsItsLfoRunning) {
  const NoteFrequencyTable notes;
  Row params = Patch(WaveSynthVoice::kSaw);
  params[P::kLfoRate] = 100;
  platform::Srand(kSeed);
  WaveSynthVoice voice(notes, platform::ThreadRandom());
  voice.UpdateSettings(params.data());
  Frames out = Silence(1000);
  EXPECT_EQ(voice.Render(out.data(), 1000, 1.0f), 0);
  EXPECT_EQ(out, Silence(1000));
  // No note was set, yet the phase must have advanced by 1000 steps. Rate byte 100 gives 100 / 255
  // x 32, about 12.55 cycles a second, so the phase ends near 0.285, before any wrap.
  EXPECT_DOUBLE_EQ(voice.Lfo().phase(), 1000 * (100 / 255.0 / 44100.0 * 32.0));
}

TEST(WaveSynthVoice, UndefinedSettingsAreClampedAndStayFinite) {
  const NoteFrequencyTable notes;
  struct Case {
    const char* what;
    int param;
    uint8_t value;
    int sameAsParam;
    uint8_t sameAsValue;  // a defined setting that must sound the same
  };
  // A sameAsParam of -1 means there is no equivalent setting and only finiteness is checked. The
  // band-pass case relies on Patch leaving Q at 0, a value that would divide by zero in the filter
  // design.
  const Case cases[] = {
      {"no copies", P::kCopies, 0, P::kCopies, 1},
      {"40 copies", P::kCopies, 40, P::kCopies, 32},
      {"waveform 9", P::kOsc1Waveform, 9, P::kOsc1Waveform, 0},
      {"filter type 9", P::kFilterType, 9, P::kFilterType, 0},
      {"Q 0 on a band-pass", P::kFilterType, 4, -1, 0},
      {"pitch above the table", P::kOsc1Transpose, 254, -1, 0},
      {"pitch below the table", P::kOsc1Transpose, 0, -1, 0},
  };
  for (const Case& c : cases) {
    Row params = Patch(WaveSynthVoice::kSaw, 3);
    params[P::kCutoff] = 120;
    params[c.param] = c.value;
    const Frames out = RenderVoice(*PlayingVoice(notes, params, 0x0C), 3000);
    for (float x : out) ASSERT_TRUE(std::isfinite(x)) << c.what;
    if (c.sameAsParam < 0) continue;
    Row same = Patch(WaveSynthVoice::kSaw, 3);
    same[P::kCutoff] = 120;
    same[c.sameAsParam] = c.sameAsValue;
    EXPECT_EQ(out, RenderVoice(*PlayingVoice(notes, same, 0x0C), 3000)) << c.what;
  }
}

TEST(WaveSynthMachine, WithoutGlideNotesAlternateBetweenTheColumnsVoices) {
  Row patch = Patch(WaveSynthVoice::kSaw);
  patch[P::kAmpRelease] = 10;  // 4410 samples
  Row keep(P::kParamCount, 255);
  auto synth = Make<klyPlugWaveSynth>(kWaveSynth, {WithNote(patch, 0x41), WithNote(keep, 0x45)}, 1);
  Frames block = Silence(1000);

  synth->AdvanceRow();
  EXPECT_EQ(synth->Process(block.data(), 1000, 1.0f), 1);
  // The first note lands on voice 1, not voice 0, so the second note takes voice 0.
  EXPECT_FALSE(synth->Voice(1).IsFinished());
  EXPECT_TRUE(synth->Voice(0).IsFinished());

  synth->AdvanceRow();
  synth->Process(block.data(), 1000, 1.0f);
  const NoteFrequencyTable notes;
  EXPECT_FALSE(synth->Voice(0).IsFinished());  // the new note
  EXPECT_EQ(synth->Voice(0).Increment(0), WaveSynthVoice::NoteIncrement(notes, 0x45, 0));
  EXPECT_FALSE(synth->Voice(1).IsFinished());  // the old one, releasing
  // The old note's release is 4410 samples and 1000 have been rendered, so 4000 more outlast it.
  // The new note's one-second sustain is still running by then.
  Frames tail = Silence(4000);
  synth->Process(tail.data(), 4000, 1.0f);
  synth->Process(tail.data(), 1, 1.0f);
  EXPECT_TRUE(synth->Voice(1).IsFinished());
  EXPECT_FALSE(synth->Voice(0).IsFinished());
}

// With glide on, both notes stay on voice 0 and voice 1 is never started, unlike the alternation
// without glide.
TEST(WaveSynthMachine, GlideMovesThePitchLinearlyWithoutANewAttack) {
  Row patch = Patch(WaveSynthVoice::kSquare);
  patch[P::kAmpAttack] = 2;  // 882 samples: a new attack would restart from 0
  patch[P::kGlide] = 10;     // 5100 samples
  Row keep(P::kParamCount, 255);
  auto synth = Make<klyPlugWaveSynth>(
      kWaveSynth, {WithNote(patch, 0x41), WithNote(keep, 0x4A), WithNote(keep, 0), WithNote(keep, 0x45)}, 1);
  const NoteFrequencyTable notes;
  const float from = WaveSynthVoice::NoteIncrement(notes, 0x41, 0);
  const float to = WaveSynthVoice::NoteIncrement(notes, 0x4A, 0);
  Frames block = Silence(2550);

  synth->AdvanceRow();
  synth->Process(block.data(), 1000, 1.0f);
  EXPECT_EQ(synth->Voice(0).Increment(0), from);
  // Frame 999 lies past the 882-sample attack, and a square's magnitude is constant there, so it
  // can be compared with the first frame after the pitch change.
  const float sustained = std::fabs(block[2 * 999]);

  synth->AdvanceRow();
  // 2550 frames are half of the 5100-sample glide, hence the expected midpoint; the second half
  // then reaches the target.
  synth->Process(block.data(), 2550, 1.0f);
  EXPECT_FLOAT_EQ(std::fabs(block[0]), sustained);  // no restart from silence
  EXPECT_NEAR(synth->Voice(0).Increment(0), (from + to) / 2, 1e-3 * (to - from));
  synth->Process(block.data(), 2550, 1.0f);
  EXPECT_NEAR(synth->Voice(0).Increment(0), to, 1e-3 * (to - from));
  EXPECT_TRUE(synth->Voice(1).IsFinished());

  // After the note has ended, the next one starts at its pitch at once.
  synth->AdvanceRow();
  // The row just applied holds no note, so the old one runs out. Attack and sustain take 882 +
  // 44100 = 44982 samples, and 1000 + 5100 + 44100 = 50200 have been rendered after this block.
  Frames rest = Silence(44100);
  synth->Process(rest.data(), 44100, 1.0f);
  synth->Process(rest.data(), 1, 1.0f);
  ASSERT_TRUE(synth->Voice(0).IsFinished());
  synth->AdvanceRow();
  synth->Process(rest.data(), 1, 1.0f);
  EXPECT_EQ(synth->Voice(0).Increment(0), WaveSynthVoice::NoteIncrement(notes, 0x45, 0));
}

TEST(WaveSynthMachine, ReportsOutputOnlyWithNoteColumns) {
  auto none = Make<klyPlugWaveSynth>(kWaveSynth, {Patch(WaveSynthVoice::kSaw)}, 0);
  auto silent = Make<klyPlugWaveSynth>(kWaveSynth, {WithNote(Patch(WaveSynthVoice::kSaw), 0)}, 1);
  // Filled with ones so that a machine without note columns is seen to clear the buffer rather
  // than leave it untouched.
  Frames block = Frames(200, 1.0f);
  none->AdvanceRow();
  silent->AdvanceRow();
  EXPECT_EQ(none->Process(block.data(), 100, 1.0f), 0);
  EXPECT_EQ(block, Silence(100));
  // The result is 1 although no note has been played: it follows the presence of a note column,
  // not whether a voice sounds.
  EXPECT_EQ(silent->Process(block.data(), 100, 1.0f), 1);
}

}  // namespace
}  // namespace machines_test

/*
 * Renders rows of drum parameters and checks when voices start, restart, change pitch and stop.
 * DrumRow builds a row from a few named cells, and each Drum::Row call takes the next row with one
 * AdvanceRow, then calls Process once per listed block. Tests thus choose where row and block
 * borders fall. Voices keep their state between calls, so a test compares fresh drums or
 * retriggers the same one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "synth/machines/klyPlugDrumSynth.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using D = synth::klyPlugDrumSynth;

// Cells not listed are 0, which for a trigger means no hit.
Row DrumRow(std::initializer_list<std::pair<int, uint8_t>> cells) {
  Row r(D::kParamCount, 0);
  for (auto [index, value] : cells) r[index] = value;
  return r;
}

struct Drum : OnTables<D> {
  explicit Drum(const std::vector<Row>& rows) : OnTables(synth::kDrumSynth, rows, 0) {}
  // One row tick, then the given blocks; returns all frames rendered.
  Stereo Row(std::initializer_list<size_t> blocks, std::vector<int32_t>* results = nullptr) {
    machine->AdvanceRow();
    size_t total = 0;
    for (size_t b : blocks) total += b;
    Stereo out(total);
    size_t at = 0;
    for (size_t b : blocks) {
      // Frames are interleaved pairs, so frame n starts at float 2n: with blocks of 5 and 43 the
      // second block writes from float 10.
      const int32_t r = machine->Process(out.data() + 2 * at, int32_t(b), 1.0f);
      if (results) results->push_back(r);
      at += b;
    }
    return out;
  }
};

// A tone drum: sweep from (2 x 40 - 10) x 10.75 Hz down to 40 x 10.75 Hz.
const Row kToneHit = DrumRow({{D::kToneSweep, 10},
                              {D::kToneEndPitch, 40},
                              {D::kTonePitchLength, 20},
                              {D::kToneAmpLength, 60},
                              {D::kToneAmpShape, 100},
                              {D::kToneTrigger, 254}});

// Without any trigger Process still returns 1, so a result of 1 does not mean that something is
// heard.
TEST(DrumSynth, StartsWithAllVoicesRunningSilently) {
  Drum d({});
  std::vector<int32_t> results;
  Stereo out = d.Row({64, 64}, &results);
  EXPECT_EQ(results, (std::vector<int32_t>{1, 1}));
  for (float v : out.samples) EXPECT_EQ(v, 0.0f);
}

// The frames can be equal only if the second hit resets all that the first left behind.
TEST(DrumSynth, SecondTriggerRestartsTheVoiceAtItsRowsFirstFrame) {
  Drum d({kToneHit, kToneHit});
  Stereo first = d.Row({300});
  Stereo second = d.Row({300});
  EXPECT_EQ(first.samples, second.samples);
  float peak = 0;
  for (float v : first.samples) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.3f);
}

TEST(DrumSynth, UnconsumedTriggerIsCancelledByAZeroRow) {
  Drum d({kToneHit, DrumRow({})});
  // Takes the hit row; the Row call below then moves on to the zero row before anything was
  // rendered.
  d.machine->AdvanceRow();  // no Process in between
  Stereo out = d.Row({100});
  for (float v : out.samples) EXPECT_EQ(v, 0.0f);
}

TEST(DrumSynth, PitchStepsEveryEightFramesFromEachBlockStart) {
  Drum whole({kToneHit}), even({kToneHit}), odd({kToneHit});
  Stereo a = whole.Row({48});
  Stereo b = even.Row({8, 16, 24});
  // Blocks of 8, 16 and 24 keep the updates on multiples of 8. After a block of 5 they fall on
  // frames 5, 13, 21 and so on.
  Stereo c = odd.Row({5, 43});
  EXPECT_EQ(a.samples, b.samples);
  // Same first block, then the pitch updates fall on other frames.
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(a.L(k), c.L(k));
  EXPECT_NE(a.L(47), c.L(47));
}

TEST(DrumSynth, HalfAmplitudeNoiseLastsItsLength) {
  // Length 254 runs the envelope over 254 / 256 s = 43757.8 frames.
  Drum d({DrumRow({{D::kNoiseAmpLength, 254}, {D::kNoiseTrigger, 128}})});
  Stereo out = d.Row({44100});
  float early = 0;
  for (size_t k = 0; k < 200; ++k) early = std::max(early, std::fabs(out.L(k)));
  EXPECT_GT(early, 0.45f);
  // Trigger 128 sets the peak level to 128 / 255, about 0.502.
  EXPECT_LE(early, 128 / 255.0f);
  float late = 0;
  for (size_t k = 43000; k < 43700; ++k) late = std::max(late, std::fabs(out.L(k)));
  EXPECT_GT(late, 0.0f);
  size_t last = 0;
  for (size_t k = 0; k < out.Frames(); ++k)
    if (out.L(k) != 0.0f) last = k;
  // The position is a float sum, so the end may drift by a few frames.
  EXPECT_NEAR(double(last), 43757.8, 20.0);
  EXPECT_EQ(out.L(100), out.R(100));
}

TEST(DrumSynth, ZeroLengthVoicesSoundOneFrameThenStop) {
  Drum d({DrumRow({{D::kToneTrigger, 200},
                   {D::kBlendTrigger, 200},
                   {D::kNoiseTrigger, 200},
                   {D::kToneEndPitch, 100},
                   {D::kBlendStartPitch, 100},
                   {D::kBlendToneShare, 128}})});
  std::vector<int32_t> results;
  Stereo out = d.Row({16, 16}, &results);
  EXPECT_NE(out.L(0), 0.0f);  // the noise voices' first frame
  for (size_t k = 1; k < 32; ++k) EXPECT_EQ(out.L(k), 0.0f) << k;
  // The first block returns 1 because a voice sounded in it; the second finds all voices stopped
  // and returns 0.
  EXPECT_EQ(results, (std::vector<int32_t>{1, 0}));
}

}  // namespace
}  // namespace machines_test

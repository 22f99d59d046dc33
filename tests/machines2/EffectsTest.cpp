#include <gtest/gtest.h>

#include <cmath>

#include "synth/machines/klyPlugChorus.h"
#include "synth/machines/klyPlugClipper.h"
#include "synth/machines/klyPlugFoldback.h"
#include "synth/machines/klyPlugReverb.h"
#include "tests/machines2/MachineFixture.h"

namespace machines2_test {
namespace {

using synth::kChorus;
using synth::kClipper;
using synth::kFoldback;
using synth::kReverb;

template <typename M>
struct Loaded {
  std::unique_ptr<BlockBytes> bytes;
  std::unique_ptr<M> machine;
};

template <typename M>
Loaded<M> Load(uint8_t type, const std::vector<Row>& rows) {
  Loaded<M> l;
  l.bytes = MakeBlock(type, rows, 0, nullptr);
  l.machine = std::make_unique<M>(l.bytes->block);
  l.machine->AdvanceRow();
  return l;
}

struct ClipCase {
  uint8_t drive, threshold;
  float in, out;
};

TEST(Clipper, DrivesThenCutsAtThreshold) {
  const ClipCase cases[] = {
      {0, 254, 0.5f, 0.5f},           // drive 1 passes values inside the threshold
      {0, 254, -0.99f, -0.99f},
      {0, 254, 1.5f, 254 / 255.0f},   // and clips beyond it
      {0, 254, -3.0f, -254 / 255.0f},
      {254, 254, 0.05f, 0.05f * float(254 / 25.5 + 1.0)},  // largest drive, 10.96
      {254, 254, 0.2f, 254 / 255.0f},
      {200, 0, 0.7f, 0.0f},           // threshold 0 silences
      {200, 0, -0.7f, 0.0f},
  };
  for (const ClipCase& c : cases) {
    auto l = Load<synth::klyPlugClipper>(kClipper, {{c.drive, c.threshold}});
    Stereo s(1, c.in, c.in);
    EXPECT_EQ(Render(*l.machine, s), 1);
    EXPECT_FLOAT_EQ(s.L(0), c.out) << int(c.drive) << " " << int(c.threshold) << " " << c.in;
    EXPECT_FLOAT_EQ(s.R(0), c.out);
  }
}

TEST(Foldback, FoldsExcessBackBelowThreshold) {
  struct Case {
    float in, threshold, gain, out;
  } cases[] = {
      {0.25f, 0.5f, 1.0f, 0.25f},   // inside the threshold: unchanged
      {0.75f, 0.5f, 1.0f, 0.25f},   // r = 0.25, |0.5 - 0.25|
      {-0.75f, 0.5f, 1.0f, -0.25f},
      {0.51f, 0.5f, 1.0f, 0.49f},   // just above folds to just below
      {1.75f, 0.5f, 1.0f, 0.25f},   // r = fmod(1.25, 1) = 0.25
      {3.0f, 0.5f, 0.0f, 0.5f},     // gain 0 is a hard clipper
      {-3.0f, 0.5f, 0.0f, -0.5f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(synth::klyPlugFoldback::Fold(c.in, c.threshold, c.gain), c.out, 1e-6f) << c.in;
}

TEST(Foldback, ZeroThresholdGivesSilenceNotNan) {
  auto l = Load<synth::klyPlugFoldback>(kFoldback, {{50, 0, 200}});
  Stereo s(3);
  s.L(0) = 0.5f, s.R(0) = -0.5f, s.L(1) = 1e-3f, s.R(2) = 0.0f;
  Render(*l.machine, s);
  for (float v : s.samples) EXPECT_EQ(v, 0.0f);
}

TEST(Foldback, DriveAndLevelScaleAroundTheCurve) {
  // 51 gives drive 21; 255 is out of a track's reach (it keeps the value).
  auto l = Load<synth::klyPlugFoldback>(kFoldback, {{51, 128, 254}});
  Stereo s(1, 0.01f, 0.1f);
  Render(*l.machine, s, 2.0f);
  const float t = 128 / 255.0f;
  EXPECT_NEAR(s.L(0), 2.0f * 0.005f * 21.0f, 1e-5f);  // 0.105, inside the threshold
  EXPECT_NEAR(s.R(0), 2.0f * synth::klyPlugFoldback::Fold(0.05f * 21.0f, t, 254 / 255.0f), 1e-5f);
  EXPECT_LT(s.R(0), 2.0f * t);
}

TEST(Chorus, DepthZeroReadsALineLengthBack) {
  auto l = Load<synth::klyPlugChorus>(kChorus, {{0, 0, synth::klyPlugChorus::kReplace}});
  const size_t n = synth::klyPlugChorus::kLineFrames + 50;
  Stereo input = Ramp(n, 1e-5f);
  Stereo s = input;
  Render(*l.machine, s);
  for (size_t k : {size_t(0), size_t(1000), size_t(88199)}) EXPECT_NEAR(s.L(k), 0.0f, 1e-20f);
  for (size_t k = 0; k < 50; ++k) {
    EXPECT_NEAR(s.L(88200 + k), input.L(k), 1e-12f);
    EXPECT_NEAR(s.R(88200 + k), input.L(k), 1e-12f);  // the delayed signal is the left one
  }
}

TEST(Chorus, AddModeDoublesAConstantOnceTheLineIsFull) {
  auto l = Load<synth::klyPlugChorus>(kChorus, {{30, 254, synth::klyPlugChorus::kAdd}});
  Stereo s(2000, 0.25f, 0.25f);
  Render(*l.machine, s);
  EXPECT_FLOAT_EQ(s.L(0), 0.25f);  // nothing recorded yet
  for (size_t k = 540; k < 2000; k += 97) {
    EXPECT_FLOAT_EQ(s.L(k), 0.5f) << k;
    EXPECT_FLOAT_EQ(s.R(k), 0.5f) << k;
  }
}

TEST(Chorus, UnknownModeKeepsRecordingSoTheRecentPastPlaysAtOnce) {
  auto l = Load<synth::klyPlugChorus>(kChorus, {{0, 10, 9}, {0, 10, synth::klyPlugChorus::kReplace}});
  Stereo first = Ramp(100);
  Stereo dry = first;
  Render(*l.machine, first);
  EXPECT_EQ(first.samples, dry.samples);
  l.machine->AdvanceRow();
  Stereo second(20);  // rate 0: the delay holds at 1.1 x depth = 11 frames
  Render(*l.machine, second);
  for (size_t k = 0; k < 11; ++k) EXPECT_FLOAT_EQ(second.L(k), float(89 + k)) << k;
  for (size_t k = 11; k < 20; ++k) EXPECT_NEAR(second.L(k), 0.0f, 1e-20f);
}

TEST(Reverb, DryOnlyScalesTheInput) {
  auto l = Load<synth::klyPlugReverb>(kReverb, {{254, 0, 100, 128, 0}});
  Stereo s = Ramp(10, 0.1f);
  Stereo in = s;
  Render(*l.machine, s);
  for (size_t i = 0; i < s.samples.size(); ++i)
    EXPECT_FLOAT_EQ(s.samples[i], in.samples[i] * float(254 / 255.0));
}

TEST(Reverb, LinesCarryBothChannels) {
  // Nearly all delayed signal (a = 254/255), wet 254, dry 0. A left impulse
  // comes back on the left from even-length lines (first 1116, after 558
  // frames) and on the right from odd-length ones (first 1139, 569 frames).
  auto l = Load<synth::klyPlugReverb>(kReverb, {{0, 254, 0, 254, 0}});
  Stereo s(700);
  s.L(0) = 1.0f;
  Render(*l.machine, s);
  const float a = 254 / 255.0f;
  EXPECT_NEAR(s.L(0), 8 * (1 - a) * a, 1e-6f);  // each comb passes (1 - a) at once
  for (size_t k = 1; k < 558; ++k) EXPECT_NEAR(s.L(k), 0.0f, 1e-20f) << k;
  for (size_t k = 0; k < 569; ++k) EXPECT_NEAR(s.R(k), 0.0f, 1e-20f) << k;
  EXPECT_NEAR(s.L(558), a * a, 1e-6f);
  EXPECT_NEAR(s.R(569), a * a, 1e-6f);
  EXPECT_NEAR(s.L(594), a * a, 1e-6f);  // 1188
  EXPECT_NEAR(s.R(605), a * a, 1e-6f);  // 1211
}

TEST(Reverb, TailDecaysByTheFeedbackAndNanDoesNotPoisonTheLines) {
  auto l = Load<synth::klyPlugReverb>(kReverb, {{0, 254, 0, 254, 0}});
  Stereo s(2000);
  s.L(0) = std::nanf("");
  s.R(0) = 1.0f;
  s.L(1) = -std::nanf("");
  Render(*l.machine, s);
  EXPECT_NEAR(s.L(0), 0.0f, 1e-20f);  // the not-a-number became 0 on the way in
  for (float v : s.samples) ASSERT_TRUE(std::isfinite(v));
  // Feedback byte 0 is 0.73: the right impulse's second pass through the
  // 1116 line returns at frame 1116 scaled by it.
  const float a = 254 / 255.0f;
  EXPECT_NEAR(s.R(1116), 0.73f * a * a, 1e-6f);
  Stereo later(200);
  Render(*l.machine, later);  // silent input: the machine keeps rendering its tail
  float energy = 0;
  for (float v : later.samples) energy += v * v;
  EXPECT_GT(energy, 0.0f);
}

}  // namespace
}  // namespace machines2_test

// The comb reverb machine: dry path, both channels in the lines, the tail.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/machines/klyPlugReverb.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using synth::kReverb;

TEST(Reverb, DryOnlyScalesTheInput) {
  auto l = Load<synth::klyPlugReverb>(kReverb, {{254, 0, 100, 128, 0}});
  Stereo s = Ramp(10, 0.1f);
  Stereo in = s;
  Render(*l.machine, s);
  for (size_t i = 0; i < s.samples.size(); ++i) EXPECT_FLOAT_EQ(s.samples[i], in.samples[i] * float(254 / 255.0));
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
}  // namespace machines_test

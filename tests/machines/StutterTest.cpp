/*
 * Checks the gate, repeat, crush and stretch modes of the stutter machine against values worked
 * out by hand for single frames. Each test builds a machine from track rows, and each call of Next
 * advances one row and renders one block, so a recorded slice or loop position carries over from
 * one call to the next. Ramps serve as input where the order of playback matters, because an
 * output value then tells which input frame it came from. Constant input exposes the gain curve
 * instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "synth/machines/klyPlugStutter.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using S = synth::klyPlugStutter;
constexpr uint8_t K = 255;  // keep

struct Stutter {
  // Declared before the machine that is built on its block, so it is destroyed after it.
  std::unique_ptr<Block> bytes;
  std::unique_ptr<S> machine;
  explicit Stutter(const std::vector<Row>& rows) {
    bytes = MakeBlock(synth::kStutter, rows, 0, nullptr);
    machine = std::make_unique<S>(bytes->block);
  }
  // Takes the input by value, since the machine renders in place; the caller's copy stays dry for
  // comparison.
  Stereo Next(Stereo s) {
    machine->AdvanceRow();
    Render(*machine, s);
    return s;
  }
};

TEST(Stutter, ShortGateFadesButNeverReachesSilence) {
  // Half period 88 is shorter than the 100-sample fade-out.
  Stutter st({{S::kGate, 1, K, K, K, K, K, K}});
  // Three whole periods of 88 open and 88 closed frames. The fade runs at 1 - n/100, so its last
  // frame, n = 87, still has gain 0.13 before the gate reopens.
  Stereo out = st.Next(Stereo(176 * 3, 1.0f, -1.0f));
  float least = 1.0f;
  for (size_t k = 0; k < out.Frames(); ++k) least = std::min(least, out.L(k));
  EXPECT_FLOAT_EQ(least, 13 / 100.0f);
  EXPECT_FLOAT_EQ(out.L(87), 1.0f);
  EXPECT_FLOAT_EQ(out.L(88), 1.0f);  // the fade starts at full gain
  EXPECT_FLOAT_EQ(out.L(89), 0.99f);
  EXPECT_FLOAT_EQ(out.R(175), -0.13f);
  EXPECT_FLOAT_EQ(out.L(176), 1.0f);
}

TEST(Stutter, LongGateFadesOutSilencesAndFadesIn) {
  // One unit is 88 frames. The fade-out covers frames 440 to 539, and the fade-in takes the last
  // 100 frames of the period: at frame k the gain is (k - 780)/100, so 781 gives 0.01 and 879
  // gives 0.99.
  Stutter st({{S::kGate, 5, K, K, K, K, K, K}});  // H = 440
  Stereo out = st.Next(Stereo(880, 1.0f, 1.0f));
  EXPECT_FLOAT_EQ(out.L(439), 1.0f);
  EXPECT_FLOAT_EQ(out.L(490), 0.5f);
  EXPECT_FLOAT_EQ(out.L(539), 0.01f);
  EXPECT_FLOAT_EQ(out.L(540), 0.0f);
  EXPECT_FLOAT_EQ(out.L(780), 0.0f);
  EXPECT_FLOAT_EQ(out.L(781), 0.01f);
  EXPECT_FLOAT_EQ(out.L(879), 0.99f);
}

TEST(Stutter, RepeatBackAndForthWalksTheSliceBothWays) {
  Stutter st({{S::kRepeat, K, 1, 1, K, K, K, K}});  // slice 88
  Stereo out = st.Next(Ramp(400));
  for (size_t c = 0; c < 400; ++c) {
    // A round trip takes 176 frames. The way back starts at value 88, one past the forward pass,
    // and ends at 1, so neither turning point is played twice.
    const size_t u = c % 176;
    const float expected = float(u < 88 ? u : 176 - u);  // 0..88, 87..1, 0, ...
    ASSERT_FLOAT_EQ(out.L(c), expected) << c;
    ASSERT_FLOAT_EQ(out.R(c), -expected) << c;
  }
}

TEST(Stutter, RewritingTheModeRecordsANewSlice) {
  // Row two writes the mode again but keeps the slice length; row three keeps the mode too.
  Stutter st({{S::kRepeat, K, 1, 0, K, K, K, K}, {S::kRepeat, K, K, K, K, K, K, K}, {K, K, K, K, K, K, K, K}});
  Stereo first = st.Next(Ramp(200));
  EXPECT_FLOAT_EQ(first.L(150), 62.0f);  // forward loop of 88
  Stereo second = st.Next(Ramp(200, 2.0f));
  // Frame 62 of the new ramp, doubled. Had the old loop run on, position 350 % 88 = 86 would sound
  // here.
  EXPECT_FLOAT_EQ(second.L(150), 124.0f);  // restarted: the new slice
  Stereo third = st.Next(Stereo(10, 7.0f, 7.0f));
  // The loop continues at position 24, which holds 48, and the constant 7 at the input is not
  // heard.
  EXPECT_FLOAT_EQ(third.L(0), second.L(200 % 88));  // 255 keeps the loop going
}

TEST(Stutter, CrushQuantisesTowardZeroAndHolds) {
  Stutter fine({{S::kCrush, K, K, K, 0, 1, K, K}});
  Stereo in(3);
  // In steps of 1/65536, 1e-6 is 0.07 of a step and becomes 0, while 2e-5 is 1.3 steps and becomes
  // one.
  in.L(0) = 0.3f, in.R(0) = -0.3f, in.L(1) = 1e-6f, in.R(1) = 2e-5f;
  Stereo out = fine.Next(in);
  EXPECT_FLOAT_EQ(out.L(0), std::trunc(0.3f * 65536) / 65536);
  EXPECT_FLOAT_EQ(out.R(0), -std::trunc(0.3f * 65536) / 65536);
  EXPECT_EQ(out.L(1), 0.0f);
  EXPECT_FLOAT_EQ(out.R(1), 1.0f / 65536);

  Stutter coarse({{S::kCrush, K, K, K, 14, 3, K, K}});  // step 2^14 / 65536 = 0.25
  Stereo ramp(7);
  // The ramp is -0.65, -0.45, -0.25, -0.05, 0.15, 0.35, 0.55. With a hold of 3 only frames 0, 3
  // and 6 are taken, and they truncate to -0.5, 0 and 0.5.
  for (size_t k = 0; k < 7; ++k) ramp.L(k) = ramp.R(k) = 0.2f * float(k) - 0.65f;
  Stereo held = coarse.Next(ramp);
  const float expected[] = {-0.5f, -0.5f, -0.5f, 0.0f, 0.0f, 0.0f, 0.5f};
  for (size_t k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(held.L(k), expected[k]) << k;
}

TEST(Stutter, StretchAtSpeedZeroRepeatsTheFirstGrain) {
  Stutter st({{S::kStretch, K, K, K, K, K, 0, 16}});  // grain 128
  Stereo out = st.Next(Ramp(128 * 5));
  for (size_t c = 128; c < out.Frames(); ++c) {
    const size_t u = c % 128;
    if (u >= 64) {
      ASSERT_FLOAT_EQ(out.L(c), float(u)) << c;  // fully on the new grain
    }
  }
  EXPECT_FLOAT_EQ(out.L(128), 128.0f);  // crossfade start: all previous grain
  // The crossfade lasts 64 frames, so frame 160 is halfway: the previous grain has read on to 160
  // while the new one is at 32, which gives 96.
  EXPECT_FLOAT_EQ(out.L(160), 0.5f * 160 + 0.5f * 32);
}

TEST(Stutter, StretchAtFullSpeedReplaysThenFallsSilent) {
  Stutter st({{S::kStretch, K, K, K, K, K, 254, 16}});
  // The small scale keeps the whole ramp below 1. Two seconds are 88200 frames, so frame 99000
  // lies beyond the recording.
  Stereo in = Ramp(100000, 1e-5f);
  Stereo out = st.Next(in);
  EXPECT_FLOAT_EQ(out.L(1000), in.L(1000));
  EXPECT_EQ(out.L(99000), 0.0f);  // past the two-second recording
}

TEST(Stutter, OffAndUnknownModesPassTheSignal) {
  // 255 is left out because it would keep the mode rather than set one.
  for (uint8_t mode : {uint8_t(0), uint8_t(7), uint8_t(254)}) {
    Stutter st({{mode, 0, 0, 0, 0, 0, 0, 0}});
    Stereo in = Ramp(50);
    EXPECT_EQ(st.Next(in).samples, in.samples) << int(mode);
  }
}

TEST(Stutter, ValuesOutsideTheUsableRangeActAsTheNearestUsable) {
  struct Case {
    Row zero, nearest;
  } cases[] = {
      {{S::kGate, 0, K, K, K, K, K, K}, {S::kGate, 1, K, K, K, K, K, K}},
      {{S::kRepeat, K, 0, 1, K, K, K, K}, {S::kRepeat, K, 1, 1, K, K, K, K}},
      {{S::kCrush, K, K, K, 0, 0, K, K}, {S::kCrush, K, K, K, 0, 1, K, K}},
      {{S::kCrush, K, K, K, 200, 1, K, K}, {S::kCrush, K, K, K, 30, 1, K, K}},
      {{S::kStretch, K, K, K, K, K, 100, 0}, {S::kStretch, K, K, K, K, K, 100, 1}},
  };
  for (const Case& c : cases) {
    Stutter a({c.zero}), b({c.nearest});
    Stereo in = Ramp(500, 0.01f);
    // Two fresh machines get the same input, so clamped and nearest settings must agree exactly.
    Stereo outA = a.Next(in), outB = b.Next(in);
    for (float v : outA.samples) ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(outA.samples, outB.samples) << int(c.zero[0]);
  }
}

}  // namespace
}  // namespace machines_test

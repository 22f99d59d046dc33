// Filter, delay, compressor, equalizer, reverb and ensemble: each pinned on
// the numbers its arithmetic must give for simple inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/MachineTypes.h"
#include "synth/machines/StateVariableFilter.h"
#include "synth/machines/klyPlugCompressor.h"
#include "synth/machines/klyPlugDelay.h"
#include "synth/machines/klyPlugEnsemble.h"
#include "synth/machines/klyPlugEqualizer.h"
#include "synth/machines/klyPlugFilter.h"
#include "synth/machines/klyPlugFreeverb.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using namespace synth;

// A reproducible, broadband test signal in -1..1, different per channel.
Frames Noise(size_t frames, uint32_t seed = 7) {
  Frames f(2 * frames);
  for (float& x : f) {
    // The product wraps modulo 2^32, which unsigned arithmetic defines, so one seed gives the same
    // samples everywhere.
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits, 0 to 16777215, fit a float exactly. Divided by 2^23 and shifted down by 1
    // they cover -1 up to just below 1.
    x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  }
  return f;
}

// Largest magnitude in frames from (included) to to (excluded). Channel 0 is left, 1 is right and
// a negative value takes both; an empty range gives 0.
float MaxAbs(const Frames& f, size_t from = 0, size_t to = SIZE_MAX, int channel = -1) {
  float m = 0;
  // With the default SIZE_MAX the doubling wraps to SIZE_MAX - 1, which is still larger than any
  // buffer, so the range ends at f.size().
  for (size_t i = from * 2; i < std::min(to * 2, f.size()); ++i)
    if (channel < 0 || int(i & 1) == channel) m = std::max(m, std::fabs(f[i]));
  return m;
}

// ---- Filter ---------------------------------------------------------------

TEST(FilterMachine, BypassModesPassInputAndFreezeState) {
  for (uint8_t bypass : {uint8_t(0), uint8_t(7)}) {
    SCOPED_TRACE(int(bypass));
    // Both filters have the same settings, but this one has a bypass row in the middle. Rows that
    // give only a mode leave cutoff and resonance as they were.
    auto paused = Make<klyPlugFilter>(kFilter, {{1, 13, 244}, {bypass}, {1}});
    auto straight = Make<klyPlugFilter>(kFilter, {{1, 13, 244}, {1}});
    const Frames warm = Noise(300, 1), held = Noise(200, 2), after = Noise(300, 3);

    paused->AdvanceRow();
    straight->AdvanceRow();
    EXPECT_EQ(Feed(*paused, warm), Feed(*straight, warm));

    paused->AdvanceRow();
    // A copy, not a reference, so it keeps the state from before the bypassed block.
    const StateVariableFilter before = paused->LeftFilter();
    EXPECT_EQ(Feed(*paused, held), held);
    EXPECT_EQ(paused->LeftFilter().low, before.low);
    EXPECT_EQ(paused->LeftFilter().band, before.band);

    // Back in mode 1 the filter goes on as if the paused block never was.
    paused->AdvanceRow();
    straight->AdvanceRow();
    // The second filter never saw the held block, so exact equality proves that the bypass left no
    // trace in the state.
    EXPECT_EQ(Feed(*paused, after), Feed(*straight, after));
  }
}

TEST(FilterMachine, CoefficientsChangeOnlyWithCutoffOrResonance) {
  // A cell of 255 means no change, so the third row sets the cutoff to 5 and leaves the mode
  // alone.
  auto filter = Make<klyPlugFilter>(kFilter, {{3, 13, 244}, {1}, {255, 5}});
  StateVariableFilter expected;
  // The cutoff factor is 44100 / 255, so 13 gives about 2248. Resonance 244 / 255 is about 0.957,
  // and the expected q of 0.043 is what remains up to 1.
  expected.SetCoefficients(static_cast<float>(13 * 172.94117647058823), 244 / 255.0f);

  filter->AdvanceRow();
  EXPECT_EQ(filter->LeftFilter().f, expected.f);
  EXPECT_EQ(filter->LeftFilter().q, expected.q);
  EXPECT_NEAR(filter->LeftFilter().q, 0.043, 0.0005);

  filter->AdvanceRow();  // mode only
  EXPECT_EQ(filter->LeftFilter().f, expected.f);
  EXPECT_EQ(filter->LeftFilter().q, expected.q);

  filter->AdvanceRow();  // cutoff only: keeps resonance 244
  expected.SetCoefficients(static_cast<float>(5 * 172.94117647058823), 244 / 255.0f);
  EXPECT_EQ(filter->LeftFilter().f, expected.f);
  EXPECT_EQ(filter->RightFilter().f, expected.f);
  EXPECT_EQ(filter->RightFilter().q, expected.q);
}

// ---- Delay ----------------------------------------------------------------

TEST(DelayMachine, ImpulseEchoesDecayByFeedbackAndKeepRingingInSilentBlocks) {
  // Left: wet 254, length 1 step, feedback 127. Right: wet 254, 2 steps, no feedback.
  auto delay = Make<klyPlugDelay>(kDelay, {{0, 0, 254, 254, 1, 2, 0, 0, 127, 0}});
  // The row's values take effect only after AdvanceRow, so it comes before the first audio.
  delay->AdvanceRow();
  // Small blocks: the echoes come out of blocks whose input is silent.
  const Frames out = Feed(*delay, Impulse(1400, 1.0f, 1.0f), 100);

  const double wet = 254 / 255.0, feedback = 127 / 255.0;
  const double approx[] = {0.996, 0.496, 0.247};
  // One length step is 340 frames. Echo k on the left sits at frame 340 x k and has passed through
  // the feedback k - 1 times: 0.996, then 0.996 x 0.498 = 0.496, then 0.247.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(out[2 * 340 * k], wet * std::pow(feedback, k - 1), 1e-6) << k;
    EXPECT_NEAR(out[2 * 340 * k], approx[k - 1], 0.0006) << k;
  }
  // The right line is two steps long, so its single echo comes at frame 680.
  EXPECT_NEAR(out[2 * 680 + 1], wet, 1e-6);
  for (size_t frame = 0; frame < 1400; ++frame) {
    // The modulo also leaves out the fourth left echo at frame 1360, which is inside the render
    // but has no value check.
    if (frame % 340 != 0) {
      EXPECT_LT(std::fabs(out[2 * frame]), 1e-20) << frame;
    }
    if (frame != 680) {
      EXPECT_LT(std::fabs(out[2 * frame + 1]), 1e-20) << frame;
    }
  }
}

// A length of 0 must still delay by one frame: the impulse at frame 0 comes back at frame 1, in
// out[2] and out[3]. The opposite signs would show swapped channels.
TEST(DelayMachine, ZeroLengthIsAOneFrameLine) {
  auto delay = Make<klyPlugDelay>(kDelay, {{0, 0, 254, 254, 0, 0, 0, 0, 0, 0}});
  delay->AdvanceRow();
  const Frames out = Feed(*delay, Impulse(4, 1.0f, -1.0f));
  EXPECT_NEAR(out[2], 254 / 255.0, 1e-6);
  EXPECT_NEAR(out[3], -254 / 255.0, 1e-6);
  EXPECT_LT(MaxAbs(out, 2), 1e-20);
}

// ---- Compressor -----------------------------------------------------------

TEST(CompressorMachine, StaticCurve) {
  struct Case {
    uint8_t threshold, ratio, gain;
    float in;
    double out;
  };
  const double t97 = 97 / 255.0, g37 = 37 / 255.0 * 20.0;
  // Below the threshold only the gain acts: 0.2 x 2.902 is about 0.580. Gain 51 is exactly 4, so
  // 0.8 becomes 3.2 and the output is not held to 1. With threshold 0 the whole input is over: 0.5
  // / 254 x 9.96 is about 0.0196.
  const Case cases[] = {
      {97, 3, 37, 1.0f, ((1 - t97) / 3 + t97) * g37},  // about 1.703
      {97, 3, 37, -1.0f, -((1 - t97) / 3 + t97) * g37},
      {97, 3, 37, 0.2f, 0.2 * g37},                // below the threshold
      {97, 1, 51, 0.8f, 0.8 * 4.0},                // ratio 1: plain gain
      {97, 0, 37, 1.0f, 1.0 * g37},                // ratio 0 acts as ratio 1
      {0, 254, 255 / 2, 0.5f, 0.5 / 254 * (127 / 255.0 * 20.0)},
  };
  for (const Case& c : cases) {
    auto comp = Make<klyPlugCompressor>(kCompressor, {{c.threshold, c.ratio, c.gain}});
    comp->AdvanceRow();
    Frames f = {c.in, c.in};
    comp->Process(f.data(), 1, 1.0f);
    EXPECT_NEAR(f[0], c.out, 1e-5) << int(c.threshold) << " " << int(c.ratio) << " " << c.in;
    // Both channels get the same input, so they must come out equal.
    EXPECT_EQ(f[0], f[1]);
  }
  EXPECT_NEAR(((1 - t97) / 3 + t97) * g37, 1.703, 0.001);

  auto comp = Make<klyPlugCompressor>(kCompressor, {{97, 3, 37}});
  comp->AdvanceRow();
  Frames zero = {0.0f, 0.0f};
  comp->Process(zero.data(), 1, 1.0f);
  EXPECT_EQ(zero[0], 0.0f);
  EXPECT_FALSE(std::signbit(zero[0]));  // zero counts as positive
}

// ---- Equalizer ------------------------------------------------------------

TEST(EqualizerMachine, NeutralGainsReturnTheInputWhateverTheFilters) {
  // The first three cells are the band gains, where 128 is neutral, and then come cutoff and
  // resonance pairs for the three bands. The settings reach from ordinary values to all zeros.
  const std::vector<Row> settings = {
      {128, 128, 128, 254, 10, 65, 200, 208, 30},
      {128, 128, 128, 1, 250, 250, 250, 3, 0},
      {128, 128, 128, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& row : settings) {
    auto eq = Make<klyPlugEqualizer>(kEqualizer, {row});
    eq->AdvanceRow();
    const Frames in = Noise(2000);
    const Frames out = Feed(*eq, in);
    // A tolerance and not equality, because the filtering may round. The assertion stops at the
    // first bad sample instead of reporting thousands.
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-5) << i;
  }
}

TEST(EqualizerMachine, ChannelsShareOneFilterChain) {
  auto eq = Make<klyPlugEqualizer>(kEqualizer, {{1, 138, 128, 254, 0, 65, 0, 208, 0}});
  eq->AdvanceRow();
  Frames in = Noise(1000);
  // Odd indices are the right channel, so this leaves signal on the left only.
  for (size_t i = 1; i < in.size(); i += 2) in[i] = 0;
  const Frames out = Feed(*eq, in);
  EXPECT_GT(MaxAbs(out, 0, SIZE_MAX, 1), 1e-3);  // right input silent, right output not
}

TEST(EqualizerMachine, ResonanceAloneRecomputesItsBandWithTheCurrentCutoff) {
  auto eq = Make<klyPlugEqualizer>(kEqualizer,
                                   {{1, 138, 128, 254, 10, 65, 20, 208, 30}, {255, 255, 255, 255, 99}});
  eq->AdvanceRow();
  // Copied before the second row so that the mid band can be shown to stay untouched.
  const StateVariableFilter mid = eq->MidFilter();
  eq->AdvanceRow();
  StateVariableFilter low;
  // The second row changes only the low band's resonance, to 99. The expected filter therefore
  // combines it with the cutoff of 254 from the first row, scaled by 2 to 508.
  low.SetCoefficients(254 * 2.0f, 99 / 255.0f);
  EXPECT_EQ(eq->LowFilter().f, low.f);
  EXPECT_EQ(eq->LowFilter().q, low.q);
  EXPECT_EQ(eq->MidFilter().f, mid.f);
  EXPECT_EQ(eq->MidFilter().q, mid.q);
}

// ---- Freeverb -------------------------------------------------------------

TEST(FreeverbMachine, SilenceInSilenceOut) {
  auto reverb = Make<klyPlugFreeverb>(kFreeverb, {{200, 200, 250, 50, 128}});
  reverb->AdvanceRow();
  EXPECT_LT(MaxAbs(Feed(*reverb, Silence(10000))), 1e-20);
}

// With the wet cell at 0 the reverb must add nothing, and the output is the input times 254 / 255,
// about 0.996.
TEST(FreeverbMachine, NoWetGainLeavesScaledDry) {
  auto reverb = Make<klyPlugFreeverb>(kFreeverb, {{254, 0, 250, 50, 128}});
  reverb->AdvanceRow();
  const Frames in = Noise(3000);
  const Frames out = Feed(*reverb, in);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_FLOAT_EQ(out[i], in[i] * (254 / 255.0f)) << i;
}

TEST(FreeverbMachine, LeftImpulseRingsOnTheLeftOnly) {
  auto reverb = Make<klyPlugFreeverb>(kFreeverb, {{0, 254, 254, 0, 128}});
  reverb->AdvanceRow();
  // Three seconds at 44100 Hz, fed in blocks of 1000, so the tail is rendered from blocks with
  // silent input.
  const Frames out = Feed(*reverb, Impulse(3 * 44100, 1.0f, 0.0f), 1000);
  EXPECT_LT(MaxAbs(out, 0, SIZE_MAX, 1), 1e-20);
  EXPECT_GT(MaxAbs(out, 2 * 44100, SIZE_MAX, 0), 1e-3);  // still ringing after two seconds
}

TEST(FreeverbMachine, EchoesArriveAtTheSharedCounterLengths) {
  // No feedback anywhere: each comb returns the impulse once. Combs 4..7
  // answer after their lengths; comb 3's counter runs twice per frame, so it
  // answers after 711 frames, and all-pass 3 repeats that after 711 more.
  auto reverb = Make<klyPlugFreeverb>(kFreeverb, {{0, 254, 0, 0, 0}});
  reverb->AdvanceRow();
  const Frames out = Feed(*reverb, Impulse(1490, 1.0f, 0.0f));
  // The wet scale enters twice, which leaves about 0.992 of the impulse.
  const float wet = (254 / 255.0f) * (254 / 255.0f);
  // The last entry is the all-pass repeat at 711 + 711 = 1422, with its sign turned. The same
  // all-pass would repeat the 1116 echo at 1827, past the 1490 frames rendered, so no further
  // entry is needed.
  const std::map<size_t, float> echoes = {{711, wet},  {1116, wet}, {1188, wet},
                                          {1277, wet}, {1356, wet}, {1422, -wet}};
  for (size_t frame = 0; frame < 1490; ++frame) {
    auto it = echoes.find(frame);
    if (it != echoes.end())
      EXPECT_NEAR(out[2 * frame], it->second, 1e-6) << frame;
    else
      EXPECT_LT(std::fabs(out[2 * frame]), 1e-20) << frame;
  }
}

// ---- Ensemble -------------------------------------------------------------

TEST(EnsembleMachine, NoLinesGiveSilenceButStillReportOutput) {
  // The last cell is the number of lines.
  auto ensemble = Make<klyPlugEnsemble>(kEnsemble, {{254, 254, 100, 50, 128, 50, 60, 0}});
  ensemble->AdvanceRow();
  Frames f = Noise(100);
  // Process is called directly because its return value is under test. It must overwrite the noise
  // with zeros and still return 1.
  EXPECT_EQ(ensemble->Process(f.data(), 100, 1.0f), 1);
  EXPECT_EQ(MaxAbs(f), 0.0f);
}

// The dry copies add up and are not averaged: five lines give a gain of 5 x 0.996, about 4.98.
TEST(EnsembleMachine, NoWetGivesOneDryCopyPerLine) {
  auto ensemble = Make<klyPlugEnsemble>(kEnsemble, {{254, 0, 100, 50, 128, 50, 60, 5}});
  ensemble->AdvanceRow();
  const Frames in = Noise(5000);
  const Frames out = Feed(*ensemble, in);
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_NEAR(out[i], 5 * (254 / 255.0f) * in[i], 1e-5) << i;
}

TEST(EnsembleMachine, NoDepthDelaysByBasePlusOne) {
  // base 85 / 255 x 14112 = 4704 samples exactly, so the echo is one sample.
  auto ensemble = Make<klyPlugEnsemble>(kEnsemble, {{0, 254, 85, 0, 0, 50, 60, 1}});
  ensemble->AdvanceRow();
  const Frames out = Feed(*ensemble, Impulse(6000, 1.0f, -0.5f), 1000);
  EXPECT_NEAR(out[2 * 4705], 254 / 255.0, 1e-6);
  EXPECT_NEAR(out[2 * 4705 + 1], -0.5 * 254 / 255.0, 1e-6);
  // The two echo samples are cleared in a copy so that one check covers all other frames of both
  // channels.
  Frames rest = out;
  rest[2 * 4705] = rest[2 * 4705 + 1] = 0;
  EXPECT_LT(MaxAbs(rest), 1e-20);
}

TEST(EnsembleMachine, UndefinedLineSettingsStayInsideTheLines) {
  // Base 0 would give lines 1..5 negative delays: they clamp to one sample.
  auto clamped = Make<klyPlugEnsemble>(kEnsemble, {{0, 254, 0, 0, 0, 50, 60, 6}});
  clamped->AdvanceRow();
  const Frames out = Feed(*clamped, Impulse(4, 1.0f, 1.0f));
  // All six lines answer one frame after the impulse, and their echoes add up to 6 x 0.996, about
  // 5.976.
  EXPECT_NEAR(out[2], 6 * 254 / 255.0, 1e-5);

  // More than six lines plays six.
  auto six = Make<klyPlugEnsemble>(kEnsemble, {{100, 200, 120, 90, 150, 80, 60, 6}});
  auto nine = Make<klyPlugEnsemble>(kEnsemble, {{100, 200, 120, 90, 150, 80, 60, 9}});
  six->AdvanceRow();
  nine->AdvanceRow();
  // Base 120 is a delay of about 6641 samples, so 20000 frames are long enough for the delayed
  // signal to take part in the comparison.
  const Frames in = Noise(20000);
  EXPECT_EQ(Feed(*six, in), Feed(*nine, in));
}

}  // namespace
}  // namespace machines_test

/*
 * Checks the lookup tables and the filter that the synth machines share against values worked out
 * by hand or by the standard math functions. The sine and curve tests only read, so they share one
 * set of tables built once for the suite. The noise test builds its own tables, because each
 * NextNoise call moves the read position. The filter tests start from new filters for the same
 * reason: a step changes the state that the next one uses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/Random.h"
#include "synth/machines/Dsp.h"

namespace synth_test {
namespace {

using synth::DspTables;
using synth::kAntiDenormal;
using synth::StateVariableFilter;

class SharedTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // BuildAll draws from this thread's generator, so the seed has to be set first for the tables
    // to come out the same in each run.
    platform::Srand(1);
    tables = std::make_unique<DspTables>();
    tables->BuildAll(platform::ThreadRandom());
  }
  static void TearDownTestSuite() { tables.reset(); }
  static std::unique_ptr<DspTables> tables;
};
std::unique_ptr<DspTables> SharedTables::tables;

TEST_F(SharedTables, SineTableSpansTwoTimesThreePointOneFour) {
  // Entry k is sin(6.28 * k / 2048). Entry 512 is therefore sin(1.57), and entry 2047 is
  // sin(6.2769), about -0.0063.
  const auto& sine = tables->Sine();
  EXPECT_EQ(sine[0], 0.0f);
  EXPECT_NEAR(sine[512], std::sin(1.57), 1e-6);
  // Slightly less than a full period: the last entry is still below zero
  // but not as far as a true sine would be.
  EXPECT_NEAR(sine[2047], std::sin(2.0 * 2047.0 / 2048.0 * double(3.14f)), 1e-6);
}

TEST_F(SharedTables, SineLookupInterpolatesAndWrapsByMask) {
  const auto& sine = tables->Sine();
  struct Case {
    float phase;
    float expected;
  };
  // The phase counts whole turns of 2048 entries, and masking the index makes it wrap. 1.25 gives
  // 2560 and -0.75 gives -1536, and both mask to 512. Halfway past entry 2047, the blend takes
  // entry 0 as its neighbour.
  const Case cases[] = {
      {0.0f, kAntiDenormal},  // the offset is visible where the table is 0
      {0.25f, sine[512] + kAntiDenormal},
      {1.25f, sine[512] + kAntiDenormal},
      {-0.75f, sine[512] + kAntiDenormal},
      {512.5f / 2048.0f, sine[512] + (sine[513] - sine[512]) * 0.5f + kAntiDenormal},
      {2047.5f / 2048.0f, sine[2047] + (sine[0] - sine[2047]) * 0.5f + kAntiDenormal},
      // The interpolation rounds to single precision once; rounding after
      // each step gives 0.00334283616 here.
      {0.000532299979f, 0.00334283593f + kAntiDenormal},
  };
  for (const Case& c : cases) EXPECT_EQ(tables->SineLookup(c.phase), c.expected) << c.phase;
}

TEST_F(SharedTables, CurveLookupBlendsTheTwoCurvesAndEnds) {
  struct Case {
    float position;
    uint16_t shape;
    uint32_t expectedTimes65535;
  };
  // A[1024] = trunc((1 - 0.125) * 65535) = 57343, B[1024] = trunc((1 - 0.5^0.25) * 65535) = 10426.
  const Case cases[] = {
      {0.0f, 0, 65534}, {0.0f, 65535, 65534},  {-0.0001f, 0, 65534},
      {0.5f, 0, 57342}, {0.5f, 65535, 10425},  {0.5f, 32768, (57343u * 32767 >> 16) + (10426u * 32768 >> 16)},
      {1.0f, 0, 0},     {1.0f, 65535, 0},      {-0.5f, 0, 0},
      {1e10f, 0, 0},    {std::nanf(""), 0, 0},
  };
  // Curve A is weighted by 65535 - shape and curve B by shape, and each product is shifted down by
  // 16 bits. This loses a little even at full weight: 57343 * 65535 >> 16 is 57342. At shape 32768
  // the sum is 28670 + 5213 = 33883. Position -0.0001 still truncates to entry 0, while -0.5, 1
  // and above, and NaN give 0.
  for (const Case& c : cases)
    EXPECT_EQ(tables->CurveLookup(c.position, c.shape), float(c.expectedTimes65535 / 65535.0))
        << c.position << " shape " << c.shape;
  EXPECT_EQ(tables->CurveA()[1024], 57343);
  EXPECT_EQ(tables->CurveB()[1024], 10426);
}

TEST(NoiseTable, WalksTheGeneratorValuesFromEntryOneAndRepeats) {
  platform::Srand(7);
  platform::Rand();  // entry 0
  float second = float(platform::Rand()) / 32767.0f;
  // The same seed again, so that the table is filled with the very values drawn above.
  platform::Srand(7);
  DspTables tables;
  EXPECT_EQ(tables.NextNoise(), 0.0f) << "before a build there is no noise, and no crash";
  tables.BuildNoiseTable(platform::ThreadRandom());
  EXPECT_EQ(tables.NextNoise(), second);
  // Together with the call before it, this loop makes kNoiseSize reads, one full lap, so the next
  // read is entry 1 again.
  for (int k = 1; k < DspTables::kNoiseSize; ++k) tables.NextNoise();
  EXPECT_EQ(tables.NextNoise(), second);
}

TEST(NoteFrequencyTable, OctaveAndSemitoneNibbles) {
  synth::NoteFrequencyTable notes;
  // The high nibble is the octave and the low nibble the semitone, counted from 1. 0x4A is the
  // tenth semitone of octave 4, the A at 440 Hz, and 0x51 lies one octave above 0x41.
  EXPECT_NEAR(notes[0x41], 261.63f, 0.01f);
  EXPECT_NEAR(notes[0x4A], 440.0f, 0.01f);
  EXPECT_NEAR(notes[0x51], 2 * notes[0x41], 0.001f);
  EXPECT_NEAR(notes[0x01], 16.3516f, 1e-4f);
}

TEST(StateVariableFilter, CoefficientsAtTheEdges) {
  StateVariableFilter f;
  f.SetCoefficients(44100.0f, 0.0f);
  EXPECT_EQ(f.f, 1.0f);
  EXPECT_EQ(f.q, 1.0f);
  // At the lower end both coefficients keep the tiny offset instead of becoming exactly 0.
  f.SetCoefficients(0.0f, 1.0f);
  EXPECT_EQ(f.f, kAntiDenormal);
  EXPECT_EQ(f.q, kAntiDenormal);
}

TEST(StateVariableFilter, OneStepFromRestInEachMode) {
  // With f = q = 1 one step of input 1 gives low = 1e-24 and high = band = notch = 1.
  struct Case {
    int mode;
    float expected;
  };
  // Mode 1 returns low, which holds only the offset after one step. In the other modes the offset
  // vanishes, since 1 - 1e-24 rounds to 1 in single precision.
  const Case cases[] = {{1, kAntiDenormal}, {2, 1.0f}, {3, 1.0f}, {4, 1.0f}};
  for (const Case& c : cases) {
    StateVariableFilter f;
    f.SetCoefficients(44100.0f, 0.0f);
    EXPECT_EQ(f.Step(1.0f, c.mode), c.expected) << c.mode;
    EXPECT_EQ(f.low, kAntiDenormal);
    EXPECT_EQ(f.band, 1.0f);
  }
}

TEST(StateVariableFilter, BypassModesLeaveTheStateAlone) {
  for (int bypass : {0, 5, 255}) {
    StateVariableFilter a, b;
    a.SetCoefficients(3000.0f, 0.3f);
    b.SetCoefficients(3000.0f, 0.3f);
    // Both filters take the same first step so that their state is no longer zero. Only a then
    // gets the bypass step with input 9, and an equal next output shows that it left no trace.
    a.Step(0.5f, 1);
    b.Step(0.5f, 1);
    EXPECT_EQ(a.Step(9.0f, bypass), 9.0f);
    EXPECT_EQ(a.Step(0.3f, 1), b.Step(0.3f, 1)) << bypass;
    EXPECT_EQ(a.band, b.band);
  }
}

}  // namespace
}  // namespace synth_test

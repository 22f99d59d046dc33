// The three-band equalizer machine: neutral gains, shared chain, band updates.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/MachineTypes.h"
#include "synth/machines/klyPlugEqualizer.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using namespace synth;

TEST(EqualizerMachine, NeutralGainsReturnTheInputWhateverTheFilters) {
  // A gain cell of 128 is neutral; the rows vary the other six cells, from all zero to near their
  // top.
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
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-5) << i;
  }
}

TEST(EqualizerMachine, ChannelsShareOneFilterChain) {
  // The first two gains are off 128 on purpose, since neutral gains would return the silent right
  // channel unchanged.
  auto eq = Make<klyPlugEqualizer>(kEqualizer, {{1, 138, 128, 254, 0, 65, 0, 208, 0}});
  eq->AdvanceRow();
  Frames in = Noise(1000);
  // Odd indices are the right channel.
  for (size_t i = 1; i < in.size(); i += 2) in[i] = 0;
  const Frames out = Feed(*eq, in);
  EXPECT_GT(MaxAbs(out, 0, SIZE_MAX, 1), 1e-3);  // right input silent, right output not
}

TEST(EqualizerMachine, ResonanceAloneRecomputesItsBandWithTheCurrentCutoff) {
  // The second row gives the low band a new resonance of 99, while 255 in the cutoff cell keeps
  // the 254 of the first row.
  auto eq = Make<klyPlugEqualizer>(kEqualizer, {{1, 138, 128, 254, 10, 65, 20, 208, 30}, {255, 255, 255, 255, 99}});
  eq->AdvanceRow();
  // Read before the second row is taken, to show that the mid band is left alone.
  const StateVariableFilter mid = eq->MidFilter();
  eq->AdvanceRow();
  StateVariableFilter low;
  // The expected low band joins the old cutoff, 254 x 2 = 508, with the new resonance, 99 / 255.
  low.SetCoefficients(254 * 2.0f, 99 / 255.0f);
  EXPECT_EQ(eq->LowFilter().f, low.f);
  EXPECT_EQ(eq->LowFilter().q, low.q);
  EXPECT_EQ(eq->MidFilter().f, mid.f);
  EXPECT_EQ(eq->MidFilter().q, mid.q);
}

}  // namespace
}  // namespace machines_test

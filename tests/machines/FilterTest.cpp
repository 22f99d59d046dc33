// The filter machine: bypass modes and when its coefficients change.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/MachineTypes.h"
#include "synth/machines/StateVariableFilter.h"
#include "synth/machines/klyPlugFilter.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using namespace synth;

// Two machines get the same settings and the same warm-up noise. One then has an extra row in mode
// 0 or 7, during which its input must come back bit for bit and its filter memory must not move.
// Both then run in mode 1 on the same noise, and exact equality shows that nothing leaked in from
// the bypassed block.
TEST(FilterMachine, BypassModesPassInputAndFreezeState) {
  for (uint8_t bypass : {uint8_t(0), uint8_t(7)}) {
    SCOPED_TRACE(int(bypass));
    auto paused = Make<klyPlugFilter>(kFilter, {{1, 13, 244}, {bypass}, {1}});
    auto straight = Make<klyPlugFilter>(kFilter, {{1, 13, 244}, {1}});
    const Frames warm = Noise(300, 1), held = Noise(200, 2), after = Noise(300, 3);

    paused->AdvanceRow();
    straight->AdvanceRow();
    EXPECT_EQ(Feed(*paused, warm), Feed(*straight, warm));

    paused->AdvanceRow();
    // A copy, not a reference, so it still holds the old state after the next block.
    const StateVariableFilter before = paused->LeftFilter();
    EXPECT_EQ(Feed(*paused, held), held);
    EXPECT_EQ(paused->LeftFilter().low, before.low);
    EXPECT_EQ(paused->LeftFilter().band, before.band);

    // Back in mode 1 the filter goes on as if the paused block never was.
    paused->AdvanceRow();
    straight->AdvanceRow();
    EXPECT_EQ(Feed(*paused, after), Feed(*straight, after));
  }
}

TEST(FilterMachine, CoefficientsChangeOnlyWithCutoffOrResonance) {
  auto filter = Make<klyPlugFilter>(kFilter, {{3, 13, 244}, {1}, {255, 5}});
  StateVariableFilter expected;
  // 13 x 172.94 is about 2248.2. The product is formed in double and then narrowed to float, since
  // the comparisons below are exact and another order of rounding could break them.
  expected.SetCoefficients(static_cast<float>(13 * 172.94117647058823), 244 / 255.0f);

  filter->AdvanceRow();
  EXPECT_EQ(filter->LeftFilter().f, expected.f);
  EXPECT_EQ(filter->LeftFilter().q, expected.q);
  // Matches 1 - 244 / 255 = 11 / 255 = 0.0431, so a higher resonance byte gives a smaller q.
  EXPECT_NEAR(filter->LeftFilter().q, 0.043, 0.0005);

  filter->AdvanceRow();  // mode only
  EXPECT_EQ(filter->LeftFilter().f, expected.f);
  EXPECT_EQ(filter->LeftFilter().q, expected.q);

  // The leading 255 keeps the mode, and the new cutoff is 5 x 172.94, about 864.7.
  filter->AdvanceRow();  // cutoff only: keeps resonance 244
  expected.SetCoefficients(static_cast<float>(5 * 172.94117647058823), 244 / 255.0f);
  EXPECT_EQ(filter->LeftFilter().f, expected.f);
  EXPECT_EQ(filter->RightFilter().f, expected.f);
  EXPECT_EQ(filter->RightFilter().q, expected.q);
}

}  // namespace
}  // namespace machines_test

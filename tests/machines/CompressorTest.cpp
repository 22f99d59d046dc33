// The compressor machine's static curve.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/MachineTypes.h"
#include "synth/machines/klyPlugCompressor.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using namespace synth;

TEST(CompressorMachine, StaticCurve) {
  struct Case {
    uint8_t threshold, ratio, gain;
    float in;
    double out;
  };
  // The part above the threshold is divided by the ratio, then all is scaled by gain / 255 x 20.
  // For input 1: t97 is 0.380 and g37 is 2.902, so (0.620 / 3 + 0.380) x 2.902 gives 1.703.
  const double t97 = 97 / 255.0, g37 = 37 / 255.0 * 20.0;
  const Case cases[] = {
      {97, 3, 37, 1.0f, ((1 - t97) / 3 + t97) * g37},  // about 1.703
      {97, 3, 37, -1.0f, -((1 - t97) / 3 + t97) * g37},
      {97, 3, 37, 0.2f, 0.2 * g37},  // below the threshold
      {97, 1, 51, 0.8f, 0.8 * 4.0},  // ratio 1: plain gain
      {97, 0, 37, 1.0f, 1.0 * g37},  // ratio 0 acts as ratio 1
      {0, 254, 255 / 2, 0.5f, 0.5 / 254 * (127 / 255.0 * 20.0)},
  };
  for (const Case& c : cases) {
    // A new machine for each case, so no state carries over; AdvanceRow must come before Process
    // for the row's values to apply.
    auto comp = Make<klyPlugCompressor>(kCompressor, {{c.threshold, c.ratio, c.gain}});
    comp->AdvanceRow();
    Frames f = {c.in, c.in};
    comp->Process(f.data(), 1, 1.0f);
    EXPECT_NEAR(f[0], c.out, 1e-5) << int(c.threshold) << " " << int(c.ratio) << " " << c.in;
    EXPECT_EQ(f[0], f[1]);
  }
  // Checks the formula of the table itself against a plain number.
  EXPECT_NEAR(((1 - t97) / 3 + t97) * g37, 1.703, 0.001);

  auto comp = Make<klyPlugCompressor>(kCompressor, {{97, 3, 37}});
  comp->AdvanceRow();
  Frames zero = {0.0f, 0.0f};
  comp->Process(zero.data(), 1, 1.0f);
  // This also holds for -0.0f, so the sign needs its own check.
  EXPECT_EQ(zero[0], 0.0f);
  EXPECT_FALSE(std::signbit(zero[0]));  // zero counts as positive
}

}  // namespace
}  // namespace machines_test

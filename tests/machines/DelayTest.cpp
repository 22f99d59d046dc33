// The stereo delay machine: echoes, feedback and the shortest line.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/MachineTypes.h"
#include "synth/machines/klyPlugDelay.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using namespace synth;

TEST(DelayMachine, ImpulseEchoesDecayByFeedbackAndKeepRingingInSilentBlocks) {
  // Left: wet 254, length 1 step, feedback 127. Right: wet 254, 2 steps, no feedback.
  auto delay = Make<klyPlugDelay>(kDelay, {{0, 0, 254, 254, 1, 2, 0, 0, 127, 0}});
  delay->AdvanceRow();
  // Small blocks: the echoes come out of blocks whose input is silent.
  const Frames out = Feed(*delay, Impulse(1400, 1.0f, 1.0f), 100);

  const double wet = 254 / 255.0, feedback = 127 / 255.0;
  const double approx[] = {0.996, 0.496, 0.247};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(out[2 * 340 * k], wet * std::pow(feedback, k - 1), 1e-6) << k;
    EXPECT_NEAR(out[2 * 340 * k], approx[k - 1], 0.0006) << k;
  }
  EXPECT_NEAR(out[2 * 680 + 1], wet, 1e-6);
  for (size_t frame = 0; frame < 1400; ++frame) {
    if (frame % 340 != 0) {
      EXPECT_LT(std::fabs(out[2 * frame]), 1e-20) << frame;
    }
    if (frame != 680) {
      EXPECT_LT(std::fabs(out[2 * frame + 1]), 1e-20) << frame;
    }
  }
}

TEST(DelayMachine, ZeroLengthIsAOneFrameLine) {
  auto delay = Make<klyPlugDelay>(kDelay, {{0, 0, 254, 254, 0, 0, 0, 0, 0, 0}});
  delay->AdvanceRow();
  const Frames out = Feed(*delay, Impulse(4, 1.0f, -1.0f));
  EXPECT_NEAR(out[2], 254 / 255.0, 1e-6);
  EXPECT_NEAR(out[3], -254 / 255.0, 1e-6);
  EXPECT_LT(MaxAbs(out, 2), 1e-20);
}

}  // namespace
}  // namespace machines_test

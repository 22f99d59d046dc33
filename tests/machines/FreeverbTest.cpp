// The Freeverb-style reverb machine: dry path, channel separation, echo times.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/MachineTypes.h"
#include "synth/machines/klyPlugFreeverb.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using namespace synth;

TEST(FreeverbMachine, SilenceInSilenceOut) {
  auto reverb = Make<klyPlugFreeverb>(kFreeverb, {{200, 200, 250, 50, 128}});
  reverb->AdvanceRow();
  EXPECT_LT(MaxAbs(Feed(*reverb, Silence(10000))), 1e-20);
}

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
  const float wet = (254 / 255.0f) * (254 / 255.0f);
  const std::map<size_t, float> echoes = {{711, wet}, {1116, wet}, {1188, wet}, {1277, wet}, {1356, wet}, {1422, -wet}};
  for (size_t frame = 0; frame < 1490; ++frame) {
    auto it = echoes.find(frame);
    if (it != echoes.end())
      EXPECT_NEAR(out[2 * frame], it->second, 1e-6) << frame;
    else
      EXPECT_LT(std::fabs(out[2 * frame]), 1e-20) << frame;
  }
}

}  // namespace
}  // namespace machines_test

// The ensemble chorus machine: its lines, dry copies and delay bounds.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/MachineTypes.h"
#include "synth/machines/klyPlugEnsemble.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using namespace synth;

TEST(EnsembleMachine, NoLinesGiveSilenceButStillReportOutput) {
  auto ensemble = Make<klyPlugEnsemble>(kEnsemble, {{254, 254, 100, 50, 128, 50, 60, 0}});
  ensemble->AdvanceRow();
  Frames f = Noise(100);
  EXPECT_EQ(ensemble->Process(f.data(), 100, 1.0f), 1);
  EXPECT_EQ(MaxAbs(f), 0.0f);
}

TEST(EnsembleMachine, NoWetGivesOneDryCopyPerLine) {
  auto ensemble = Make<klyPlugEnsemble>(kEnsemble, {{254, 0, 100, 50, 128, 50, 60, 5}});
  ensemble->AdvanceRow();
  const Frames in = Noise(5000);
  const Frames out = Feed(*ensemble, in);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], 5 * (254 / 255.0f) * in[i], 1e-5) << i;
}

TEST(EnsembleMachine, NoDepthDelaysByBasePlusOne) {
  // base 85 / 255 x 14112 = 4704 samples exactly, so the echo is one sample.
  auto ensemble = Make<klyPlugEnsemble>(kEnsemble, {{0, 254, 85, 0, 0, 50, 60, 1}});
  ensemble->AdvanceRow();
  const Frames out = Feed(*ensemble, Impulse(6000, 1.0f, -0.5f), 1000);
  EXPECT_NEAR(out[2 * 4705], 254 / 255.0, 1e-6);
  EXPECT_NEAR(out[2 * 4705 + 1], -0.5 * 254 / 255.0, 1e-6);
  Frames rest = out;
  rest[2 * 4705] = rest[2 * 4705 + 1] = 0;
  EXPECT_LT(MaxAbs(rest), 1e-20);
}

TEST(EnsembleMachine, UndefinedLineSettingsStayInsideTheLines) {
  // Base 0 would give lines 1..5 negative delays: they clamp to one sample.
  auto clamped = Make<klyPlugEnsemble>(kEnsemble, {{0, 254, 0, 0, 0, 50, 60, 6}});
  clamped->AdvanceRow();
  const Frames out = Feed(*clamped, Impulse(4, 1.0f, 1.0f));
  EXPECT_NEAR(out[2], 6 * 254 / 255.0, 1e-5);

  // More than six lines plays six.
  auto six = Make<klyPlugEnsemble>(kEnsemble, {{100, 200, 120, 90, 150, 80, 60, 6}});
  auto nine = Make<klyPlugEnsemble>(kEnsemble, {{100, 200, 120, 90, 150, 80, 60, 9}});
  six->AdvanceRow();
  nine->AdvanceRow();
  const Frames in = Noise(20000);
  EXPECT_EQ(Feed(*six, in), Feed(*nine, in));
}

}  // namespace
}  // namespace machines_test

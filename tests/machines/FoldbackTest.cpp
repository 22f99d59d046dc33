// The fold-back distortion machine: folding, a zero threshold, drive and level.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/machines/klyPlugFoldback.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using synth::kFoldback;

TEST(Foldback, FoldsExcessBackBelowThreshold) {
  struct Case {
    float in, threshold, gain, out;
  } cases[] = {
      {0.25f, 0.5f, 1.0f, 0.25f},                                // inside the threshold: unchanged
      {0.75f, 0.5f, 1.0f, 0.25f},                                // r = 0.25, |0.5 - 0.25|
      {-0.75f, 0.5f, 1.0f, -0.25f}, {0.51f, 0.5f, 1.0f, 0.49f},  // just above folds to just below
      {1.75f, 0.5f, 1.0f, 0.25f},                                // r = fmod(1.25, 1) = 0.25
      {3.0f, 0.5f, 0.0f, 0.5f},                                  // gain 0 is a hard clipper
      {-3.0f, 0.5f, 0.0f, -0.5f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(synth::klyPlugFoldback::Fold(c.in, c.threshold, c.gain), c.out, 1e-6f) << c.in;
}

TEST(Foldback, ZeroThresholdGivesSilenceNotNan) {
  auto l = Load<synth::klyPlugFoldback>(kFoldback, {{50, 0, 200}});
  Stereo s(3);
  s.L(0) = 0.5f, s.R(0) = -0.5f, s.L(1) = 1e-3f, s.R(2) = 0.0f;
  Render(*l.machine, s);
  for (float v : s.samples) EXPECT_EQ(v, 0.0f);
}

TEST(Foldback, DriveAndLevelScaleAroundTheCurve) {
  // 51 gives drive 21; 255 is out of a track's reach (it keeps the value).
  auto l = Load<synth::klyPlugFoldback>(kFoldback, {{51, 128, 254}});
  Stereo s(1, 0.01f, 0.1f);
  Render(*l.machine, s, 2.0f);
  const float t = 128 / 255.0f;
  EXPECT_NEAR(s.L(0), 2.0f * 0.005f * 21.0f, 1e-5f);  // 0.105, inside the threshold
  EXPECT_NEAR(s.R(0), 2.0f * synth::klyPlugFoldback::Fold(0.05f * 21.0f, t, 254 / 255.0f), 1e-5f);
  EXPECT_LT(s.R(0), 2.0f * t);
}

}  // namespace
}  // namespace machines_test

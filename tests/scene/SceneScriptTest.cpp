/*
 * Pins the values the show's script yields at chosen times, after first checking the two easing
 * functions alone. EvaluateScript is called afresh with a time for each sample, and the results
 * are compared with hand-worked numbers.
 */
#include "scene/SceneScript.h"

#include <gtest/gtest.h>

namespace scene {
namespace {

TEST(SceneScript, StepsClampAndSmootherStepHitsItsEnds) {
  EXPECT_EQ(LinearStep(-5.0f, 0.0f, 10.0f), 0.0f);
  EXPECT_EQ(LinearStep(5.0f, 0.0f, 10.0f), 0.5f);
  EXPECT_EQ(LinearStep(15.0f, 0.0f, 10.0f), 1.0f);
  EXPECT_EQ(SmootherStep(0.0f), 0.0f);
  EXPECT_EQ(SmootherStep(0.5f), 0.5f);
  EXPECT_EQ(SmootherStep(1.0f), 1.0f);
}

struct Expected {
  float t;
  float y, z, pitch, fade;
  float scroll[3];
};

TEST(SceneScript, KeyTimesOfTheShow) {
  // The z values fit one straight run of 50 units over the 56 s from 22 to 78: at 36 s it is -108
  // + 14/56 * 50 = -95.5, and at 78 s -58.
  const Expected cases[] = {
      {0.0f, 3.0f, -108.0f, kHalfPi, 1.0f, {0.0f, 0.0f, 0.0f}},
      {22.0f, 3.0f, -108.0f, kHalfPi, 1.0f, {1.0f, 1.0f, 1.0f}},  // still the defaults
      {36.0f, 30.0f, -95.5f, kHalfPi, 1.0f, {1.0f, 1.0f, 1.0f}},
      {58.0f, 10.0f, -108.0f + 36.0f / 56.0f * 50.0f, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}},
      {78.0f, 10.0f, -58.0f, 0.0f, 0.0f, {1.0f, 1.0f, 1.0f}},
      {80.0f, 3.0f, -108.0f, kHalfPi, 0.0f, {1.0f, 1.0f, 1.0f}},  // back at the defaults, unseen
  };
  for (const Expected& e : cases) {
    const ScriptValues v = EvaluateScript(e.t);
    SCOPED_TRACE(e.t);
    EXPECT_EQ(v.camera.x, 0.0f);
    EXPECT_NEAR(v.camera.y, e.y, 1e-4f);
    EXPECT_NEAR(v.camera.z, e.z, 1e-4f);
    EXPECT_NEAR(v.pitch, e.pitch, 1e-6f);
    EXPECT_NEAR(v.fade, e.fade, 1e-6f);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.scroll[k], e.scroll[k], 1e-6f);
    EXPECT_EQ(v.scroll[3], 0.0f);
    EXPECT_FLOAT_EQ(v.sphereYaw, e.t / 40.0f);
  }
}

TEST(SceneScript, StreaksComeUpOneAfterTheOtherAndFadeIsGradual) {
  // At 8 s the first streak leads, the second has started and the third is still at exactly zero.
  const ScriptValues v = EvaluateScript(8.0f);
  EXPECT_GT(v.scroll[0], v.scroll[1]);
  EXPECT_GT(v.scroll[1], 0.0f);
  EXPECT_EQ(v.scroll[2], 0.0f);
  EXPECT_NEAR(EvaluateScript(73.0f).fade, 0.5f, 1e-6f);
}

}  // namespace
}  // namespace scene

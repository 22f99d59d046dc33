// Every GPU object creation of the scene set-up, failed in turn: the set-up
// still runs to its end, and a whole frame of the show still runs through
// both eyes to the headset with nothing for the validation layer to report.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene/FrameRenderer.h"
#include "scene/Scene.h"
#include "render/PostChain.h"
#include "device/RenderDevice.h"
#include "gpu/Gpu.h"
#include "tests/scene/RestingEyes.h"

namespace {

// Small enough for dozens of set-ups, large enough for three blur levels.
constexpr uint32_t kEyeWidth = 24;
constexpr uint32_t kEyeHeight = 16;
constexpr float kFovTan = 1.0f;
// Mid-show: every part of the scene and the post chain is at work.
constexpr float kShowTime = 41.0f;
// A failed texture is not followed by its views, nor a failed shader by its
// constant buffers and input layout; everything else is still attempted.
constexpr uint32_t kMostDependents = 5;

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

TEST(SceneCreationFailure, EachFailedCreationStillLetsTheFrameRun) {
  device::RenderDevice device;
  ASSERT_TRUE(device.CreateHeadless());
  scene::OffscreenSession session(device, {kEyeWidth, kEyeHeight, scene::OffscreenSession::Shape::EyeTransforms});
  GiveRestingEyes(session, kFovTan);
  ASSERT_TRUE(session.Create());

  uint32_t creations = 0;
  {
    const uint32_t before = gpu::CreationCount();
    scene::Scene whole(device, geometry::SpherePrecision::Single);
    render::PostChain wholePost(device, whole.sceneTarget);
    platform::Random random;
    EXPECT_TRUE(whole.Create(kEyeWidth, kEyeHeight, random));
    EXPECT_TRUE(wholePost.Create(kEyeWidth, kEyeHeight));
    creations = gpu::CreationCount() - before;
    scene::FrameRenderer(whole, wholePost).RenderFrame(session, kShowTime);
    whole.ReleaseFixedStates();
  }
  ASSERT_GT(creations, 20u);
  EXPECT_EQ(Joined(gpu::TakeValidationMessages()), "");

  for (uint32_t nth = 1; nth <= creations; ++nth) {
    SCOPED_TRACE("creation " + std::to_string(nth) + " of " + std::to_string(creations) + " fails");
    const int commitsBefore[2] = {session.commits[0], session.commits[1]};
    {
      scene::Scene broken(device, geometry::SpherePrecision::Single);
      render::PostChain brokenPost(device, broken.sceneTarget);
      const uint32_t before = gpu::CreationCount();
      gpu::InjectCreationFailure(nth);
      platform::Random random;
      broken.Create(kEyeWidth, kEyeHeight, random);
      brokenPost.Create(kEyeWidth, kEyeHeight);
      gpu::InjectCreationFailure(0);
      EXPECT_GE(gpu::CreationCount() - before + kMostDependents, creations) << "the set-up ran to its end";
      scene::FrameRenderer(broken, brokenPost).RenderFrame(session, kShowTime);
      broken.ReleaseFixedStates();
    }
    for (int eye = 0; eye < 2; ++eye)
      EXPECT_EQ(session.commits[eye], commitsBefore[eye] + 1) << "eye " << eye << " reached the headset";
    EXPECT_EQ(Joined(gpu::TakeValidationMessages()), "");
  }
  session.Shutdown();
  device.Destroy();
}

}  // namespace

// The frame's savings change no byte of any eye image: frames drawn with
// culling and indexed meshes, each alone and both, against the full work,
// in both session shapes with their sphere arithmetic.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/FrameRenderer.h"
#include "scene/Scene.h"
#include "render/PostChain.h"
#include "device/RenderDevice.h"
#include "platform/Random.h"
#include "tests/scene/RestingEyes.h"

namespace {

constexpr uint32_t kEyeWidth = 96;
constexpr uint32_t kEyeHeight = 112;
// About a headset's field of view, so culling keeps what a headset shows.
constexpr float kFovTan = 1.2f;

const scene::DrawPath kFullWork{false, false, false};
const scene::DrawPath kSavings[] = {
    {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};

struct Frame {
  std::vector<uint8_t> eyes[2];
  scene::SceneDrawCounts counts;  // of the last eye
};

class DrawPathTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    device = std::make_unique<device::RenderDevice>();
    ASSERT_TRUE(device->CreateHeadless());
    for (auto precision : {geometry::SpherePrecision::Double, geometry::SpherePrecision::Single}) {
      platform::Random random;  // as a fresh program thread's
      const bool ovr = precision == geometry::SpherePrecision::Double;
      auto& scene = ovr ? ovrScene : openVrScene;
      auto& post = ovr ? ovrPost : openVrPost;
      scene = std::make_unique<scene::Scene>(*device, precision);
      ASSERT_TRUE(scene->Create(kEyeWidth, kEyeHeight, random));
      post = std::make_unique<render::PostChain>(*device, scene->sceneTarget);
      ASSERT_TRUE(post->Create(kEyeWidth, kEyeHeight));
    }
  }
  static void TearDownTestSuite() {
    for (auto* scene : {&ovrScene, &openVrScene})
      if (*scene) (*scene)->ReleaseFixedStates();
    ovrPost.reset();
    openVrPost.reset();
    ovrScene.reset();
    openVrScene.reset();
    if (device) device->Destroy();
    device.reset();
  }
  void SetUp() override { gpu::TakeValidationMessages(); }
  void TearDown() override {
    for (const std::string& m : gpu::TakeValidationMessages()) ADD_FAILURE() << "validation: " << m;
  }

  // The ovr program's shape and double-precision sphere, or the openvr
  // program's shape and single-precision sphere.
  static Frame Render(bool ovr, const scene::DrawPath& path, float t) {
    Frame frame;
    scene::FrameRenderer renderer(ovr ? *ovrScene : *openVrScene, ovr ? *ovrPost : *openVrPost, path);
    scene::OffscreenSession session(
        *device, {kEyeWidth, kEyeHeight,
                  ovr ? scene::OffscreenSession::Shape::PoseAndFov : scene::OffscreenSession::Shape::EyeTransforms});
    GiveRestingEyes(session, kFovTan);
    if (ovr) {
      // A little to one side and turned, so the two eyes are not the same view.
      for (scene::OffscreenEye& eye : session.eyes) {
        eye.pose.position[0] = 0.5f;
        eye.pose.orientation[1] = 0.2f;
        eye.pose.orientation[3] = 0.98f;
      }
    }
    EXPECT_TRUE(session.Create());
    renderer.RenderFrame(session, t);
    for (int eye = 0; eye < 2; ++eye) frame.eyes[eye] = session.Committed(eye);
    session.Shutdown();
    frame.counts = renderer.LastSceneCounts();
    return frame;
  }

  static void ExpectSameImages(float t) {
    for (bool ovr : {true, false}) {
      const Frame full = Render(ovr, kFullWork, t);
      ASSERT_EQ(full.eyes[0].size(), kEyeWidth * kEyeHeight * 4u);
      for (const scene::DrawPath& path : kSavings) {
        const Frame saved = Render(ovr, path, t);
        for (int eye = 0; eye < 2; ++eye)
          EXPECT_TRUE(saved.eyes[eye] == full.eyes[eye])
              << (ovr ? "ovr" : "openvr") << " t = " << t << " eye " << eye << " culled " << path.cullInstances
              << " indexed " << path.indexedMeshes << " fused " << path.fusedPost;
      }
    }
  }

  static inline std::unique_ptr<device::RenderDevice> device;
  static inline std::unique_ptr<scene::Scene> ovrScene, openVrScene;
  static inline std::unique_ptr<render::PostChain> ovrPost, openVrPost;
};

TEST_F(DrawPathTest, EyeImagesAreTheFullWorksAtSeveralShowTimes) {
  for (float t : {15.0f, 40.0f, 60.0f}) ExpectSameImages(t);
}

TEST_F(DrawPathTest, TheSavingsDoLessWork) {
  const Frame full = Render(false, kFullWork, 15.0f);
  const Frame saved = Render(false, {true, true, true}, 15.0f);
  EXPECT_EQ(full.counts.tiles, 10000u);
  EXPECT_EQ(full.counts.rocks, 625u);
  // Looking down onto the floor early in the show: a few tiles, no rock.
  EXPECT_GT(saved.counts.tiles, 0u);
  EXPECT_LT(saved.counts.tiles, 100u);
  EXPECT_LT(saved.counts.vertexRuns * 100, full.counts.vertexRuns);
}

// Slow: at least sixteen moments across the whole show.
TEST_F(DrawPathTest, SlowEyeImagesAreTheFullWorksAcrossTheShow) {
  for (float t = 0.0f; t <= 80.0f; t += 5.0f) ExpectSameImages(t);
}

}  // namespace

// One small eye at a time through the whole scene and post chain on the GPU.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "scene/FrameRenderer.h"
#include "scene/Scene.h"
#include "scene/SceneLayout.h"
#include "render/PostChain.h"
#include "device/RenderDevice.h"
#include "geometry/BlockSphere.h"
#include "geometry/VoxelSurface.h"
#include "platform/Random.h"
#include "tests/scene/RestingEyes.h"

namespace {

constexpr uint32_t kEyeWidth = 200;
constexpr uint32_t kEyeHeight = 160;
// A narrower view than a headset's keeps the backdrop's grid lines several
// pixels apart at this small size.
constexpr float kFovTan = 0.6f;

struct Rgba {
  int r, g, b, a;
};

Rgba Pixel(const std::vector<uint8_t>& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image[(static_cast<size_t>(y) * kEyeWidth + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Set VELL_SCENE_DUMP to a folder to look at the rendered eyes.
void Dump(const std::vector<uint8_t>& image, const char* name) {
  const char* folder = std::getenv("VELL_SCENE_DUMP");
  if (!folder || image.empty()) return;
  std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
  out << "P6 " << kEyeWidth << " " << kEyeHeight << " 255\n";
  for (size_t k = 0; k < image.size(); k += 4) out.write(reinterpret_cast<const char*>(&image[k]), 3);
}

// Renders one eye at music time t through `session` and hands back what was
// committed for it.
std::vector<uint8_t> RenderOneEye(scene::Scene& scene, render::PostChain& post, scene::OffscreenSession& session,
                                  int eye, float t) {
  EXPECT_TRUE(session.Create());
  scene::FrameRenderer renderer(scene, post);
  renderer.RenderEye(session, eye, scene::EvaluateScript(t), t);
  session.Shutdown();
  EXPECT_EQ(session.commits[eye], 1);
  EXPECT_EQ(session.lastTarget, eye);
  EXPECT_EQ(session.Committed(eye).size(), kEyeWidth * kEyeHeight * 4u);
  return session.Committed(eye);
}

class SceneRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gpu::MakeTexturesCopyable(true);  // the streak texture is read back, as the show never does
    device = std::make_unique<device::RenderDevice>();
    ASSERT_TRUE(device->CreateHeadless());
    scene = std::make_unique<scene::Scene>(*device, geometry::SpherePrecision::Single);
    platform::Srand(1);  // the state a fresh thread starts in
    created = scene->Create(kEyeWidth, kEyeHeight, platform::ThreadRandom());
    randAfterSetUp = platform::Rand();
    post = std::make_unique<render::PostChain>(*device, scene->sceneTarget);
    postCreated = post->Create(kEyeWidth, kEyeHeight);
  }
  static void TearDownTestSuite() {
    if (scene) scene->ReleaseFixedStates();
    post.reset();
    scene.reset();
    if (device) device->Destroy();
    device.reset();
  }
  void SetUp() override { gpu::TakeValidationMessages(); }
  void TearDown() override {
    for (const std::string& m : gpu::TakeValidationMessages()) ADD_FAILURE() << "validation: " << m;
  }

  static inline std::unique_ptr<device::RenderDevice> device;
  static inline std::unique_ptr<scene::Scene> scene;
  static inline std::unique_ptr<render::PostChain> post;
  static inline bool created = false;
  static inline bool postCreated = false;
  static inline int randAfterSetUp = 0;
};

TEST_F(SceneRender, SetUpMakesEverythingWithItsDrawsInOrder) {
  EXPECT_TRUE(created);
  EXPECT_TRUE(postCreated);
  const uint32_t blur[3][2] = {{100, 80}, {50, 40}, {25, 20}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(post->blurTargets[k].GetWidth(), blur[k][0]);
    EXPECT_EQ(post->blurTargets[k].GetHeight(), blur[k][1]);
  }
  EXPECT_EQ(scene->tileInstances.GetInstanceCount(), 10000u);
  EXPECT_EQ(scene->rockInstances.GetInstanceCount(), 625u);

  // Replay the set-up's draws without the GPU: streaks from the thread's
  // start, the slab fill reseeded with 1, the tile layout, the sphere, then
  // the rock fill reseeded with 2 and the rock layout.
  platform::Srand(1);
  const std::vector<float> streaks = scene::MakeStreakTexels(platform::ThreadRandom());
  platform::Srand(1);
  geometry::VoxelGrid slab;
  geometry::FillSlab(slab, platform::ThreadRandom());
  std::vector<scene::InstanceRecord> scratch(scene::kTileCount);
  scene::LayOutTiles(scratch.data(), platform::ThreadRandom());
  geometry::BlockSphereDesc sphere;
  sphere.precision = geometry::SpherePrecision::Single;
  const std::vector<geometry::SphereVertex> sphereVertices =
      geometry::BuildBlockSphere(sphere, platform::ThreadRandom());
  platform::Srand(2);
  geometry::VoxelGrid rock;
  geometry::FillWalk(rock, platform::ThreadRandom());
  scene::LayOutRocks(scratch.data(), platform::ThreadRandom());
  EXPECT_EQ(platform::Rand(), randAfterSetUp);

  ASSERT_EQ(scene->sphereMesh.GetVertices().size(), sphereVertices.size());
  EXPECT_EQ(std::memcmp(scene->sphereMesh.GetVertices().data(), sphereVertices.data(),
                        sphereVertices.size() * sizeof(geometry::SphereVertex)),
            0);
  EXPECT_EQ(scene->tileMesh.GetVertexCount(), geometry::BuildVoxelSurface(slab).size());
  EXPECT_EQ(scene->rockMesh.GetVertexCount(), geometry::BuildVoxelSurface(rock).size());

  std::vector<uint8_t> texels;
  ASSERT_TRUE(gpu::Succeeded(device->GetContext()->ReadBack(scene->streakTexture.GetTexture(), &texels)));
  ASSERT_EQ(texels.size(), streaks.size() * sizeof(float));
  EXPECT_EQ(std::memcmp(texels.data(), streaks.data(), texels.size()), 0);
}

TEST_F(SceneRender, AtSixtySecondsTheSphereAndTheBackdropGridAreInView) {
  scene::OffscreenSession session(*device, {kEyeWidth, kEyeHeight, scene::OffscreenSession::Shape::EyeTransforms});
  GiveRestingEyes(session, kFovTan);
  const std::vector<uint8_t> image = RenderOneEye(*scene, *post, session, 0, 60.0f);
  ASSERT_EQ(image.size(), kEyeWidth * kEyeHeight * 4u);
  Dump(image, "eye_t60");

  // The sphere's lit block edges are cyan: strong green and blue, little red.
  // Its centre is straight ahead and somewhat above the middle of the image.
  int cyan = 0;
  for (uint32_t y = 20; y < 80; ++y)
    for (uint32_t x = 70; x < 130; ++x) {
      const Rgba p = Pixel(image, x, y);
      cyan += (p.g > 2 * p.r + 30 && p.b > 2 * p.r + 30) ? 1 : 0;
    }
  EXPECT_GT(cyan, 100);

  // In the top left corner beside the sphere only the backdrop is seen: grid
  // lines on black, at least one running down and one running across.
  constexpr uint32_t kCornerWidth = 40, kCornerHeight = 20;
  auto bright = [&](uint32_t x, uint32_t y) { return Pixel(image, x, y).b >= 8; };
  auto black = [&](uint32_t x, uint32_t y) { return Pixel(image, x, y).b <= 5; };
  bool down = false, across = false;
  for (uint32_t x = 3; x + 3 < kCornerWidth; ++x) {
    bool line = true;
    for (uint32_t y = 1; y < 12 && line; ++y) line = bright(x, y) && black(x - 3, y) && black(x + 3, y);
    down |= line;
  }
  for (uint32_t y = 3; y + 3 < kCornerHeight; ++y) {
    bool line = true;
    for (uint32_t x = 1; x < 18 && line; ++x) line = bright(x, y) && (black(x, y - 3) || black(x, y + 3));
    across |= line;
  }
  EXPECT_TRUE(down);
  EXPECT_TRUE(across);
}

TEST_F(SceneRender, AFrameAfterTheFadeDoesBothEyesInOrderAndBothAreBlack) {
  scene::OffscreenSession session(*device, {kEyeWidth, kEyeHeight, scene::OffscreenSession::Shape::EyeTransforms});
  GiveRestingEyes(session, kFovTan);
  session.recordCalls = true;
  ASSERT_TRUE(session.Create());
  scene::FrameRenderer renderer(*scene, *post);
  renderer.RenderFrame(session, 80.0f);
  session.Shutdown();
  EXPECT_EQ(session.frames, 1);
  const std::vector<std::string> order = {
      "BeginFrame",         "GetEyeTransforms 0",     "GetProjection 0 1 3000", "SetEyeTarget 0", "CommitEye 0",
      "GetEyeTransforms 1", "GetProjection 1 1 3000", "SetEyeTarget 1",         "CommitEye 1",    "EndFrame"};
  EXPECT_EQ(session.calls, order);
  for (int eye = 0; eye < 2; ++eye) {
    EXPECT_EQ(session.commits[eye], 1);
    const std::vector<uint8_t>& image = session.Committed(eye);
    ASSERT_EQ(image.size(), kEyeWidth * kEyeHeight * 4u);
    size_t nonZero = 0;
    for (uint8_t v : image) nonZero += v != 0 ? 1 : 0;
    EXPECT_EQ(nonZero, 0u) << "eye " << eye;
  }
}

TEST_F(SceneRender, PoseSessionAtTheStartLooksDownWithTheLightAtTheTop) {
  scene::OffscreenSession session(*device, {kEyeWidth, kEyeHeight, scene::OffscreenSession::Shape::PoseAndFov});
  GiveRestingEyes(session, kFovTan);
  session.recordCalls = true;
  const std::vector<uint8_t> image = RenderOneEye(*scene, *post, session, 1, 0.0f);
  EXPECT_EQ(session.calls, (std::vector<std::string>{"GetEyeView 1", "SetEyeTarget 1", "CommitEye 1"}));
  ASSERT_EQ(image.size(), kEyeWidth * kEyeHeight * 4u);
  Dump(image, "eye_t0");
  // Straight down onto the inside of one floor tile, no streaks yet. The
  // light stands far off towards +Z, so its highlight on the tile's top is
  // at the top of the image and the bottom stays black.
  auto rowsMean = [&](uint32_t first, uint32_t count) {
    double sum = 0;
    for (uint32_t y = first; y < first + count; ++y)
      for (uint32_t x = 0; x < kEyeWidth; ++x) {
        const Rgba p = Pixel(image, x, y);
        sum += p.r + p.g + p.b;
      }
    return sum / (3.0 * count * kEyeWidth);
  };
  EXPECT_GT(rowsMean(0, 10), 2.0);
  EXPECT_LT(rowsMean(kEyeHeight - 10, 10), 0.5);
}

// A resource that fails to be made stays empty and draws nothing; the set-up
// still runs to its end and the frame still reaches the eye image.
TEST_F(SceneRender, FailedCreationsLeaveAFrameThatStillRuns) {
  const uint32_t before = gpu::CreationCount();
  {
    scene::Scene probe(*device, geometry::SpherePrecision::Single);
    platform::Random random;
    probe.Create(kEyeWidth, kEyeHeight, random);
    render::PostChain probePost(*device, probe.sceneTarget);
    probePost.Create(kEyeWidth, kEyeHeight);
    probe.ReleaseFixedStates();
  }
  const uint32_t creations = gpu::CreationCount() - before;
  ASSERT_GT(creations, 10u);
  // The first creation (the depth buffer) and one in the middle.
  for (uint32_t nth : {1u, creations / 2}) {
    SCOPED_TRACE(nth);
    scene::Scene broken(*device, geometry::SpherePrecision::Single);
    render::PostChain brokenPost(*device, broken.sceneTarget);
    gpu::InjectCreationFailure(nth);
    platform::Random random;
    bool ok = broken.Create(kEyeWidth, kEyeHeight, random);
    ok = brokenPost.Create(kEyeWidth, kEyeHeight) && ok;
    gpu::InjectCreationFailure(0);
    EXPECT_FALSE(ok);
    // What failed is named (with what could not be made without it: a quad
    // takes its input layout from its program).
    render::MissingParts missing = broken.Missing();
    missing.Add(brokenPost.Missing());
    EXPECT_FALSE(missing.Empty());
    if (nth == 1) {
      EXPECT_EQ(missing.Listed(), "depth buffer");
    }
    scene::OffscreenSession session(*device, {kEyeWidth, kEyeHeight, scene::OffscreenSession::Shape::EyeTransforms});
    GiveRestingEyes(session, kFovTan);
    RenderOneEye(broken, brokenPost, session, 0, 60.0f);
    broken.ReleaseFixedStates();
  }
}

}  // namespace

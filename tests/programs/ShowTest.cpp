// The show's owner tears down in its one order on every path: the session is
// shut down once the scene and its post chain are gone and while the device
// still stands, then destroyed, and the device goes last.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "programs/Show.h"
#include "gpu/Gpu.h"

namespace {

using Log = std::vector<std::string>;

// A session that notes what stands when it is shut down and destroyed.
class ProbeSession final : public headset::HeadsetSession {
 public:
  ProbeSession(device::RenderDevice& device, const programs::Show& show, Log& log, bool takesDepth = false)
      : HeadsetSession(device), show_(show), log_(log), takesDepth_(takesDepth) {}
  ~ProbeSession() override { log_.push_back("destroyed"); }

  bool Create() override { return true; }
  bool Shutdown() override {
    log_.push_back(std::string("Shutdown: scene ") + (show_.SceneBuilt() ? "built" : "gone") + ", device " +
                   (device_.GetDevice() ? "up" : "gone"));
    return true;
  }
  void GetEyeImageSize(uint32_t& width, uint32_t& height) override { width = height = 64; }
  bool BeginFrame() override { return true; }
  headset::EyeData GetEyeData(int, float, float) override { return headset::PoseAndFov{}; }
  render::DrawTarget SetEyeTarget(int) override { return {}; }
  void CommitEye(int) override {}
  bool EndFrame() override { return true; }
  bool TakesEyeDepth() const override { return takesDepth_; }

 private:
  const programs::Show& show_;
  Log& log_;
  bool takesDepth_;
};

TEST(Show, TearsDownTheSceneThenTheSessionThenTheDevice) {
  struct Path {
    const char* name;
    bool createDevice;
    bool buildScene;
    Log expected;
  };
  const Path paths[] = {
      {"the whole show", true, true, {"Shutdown: scene gone, device up", "destroyed"}},
      {"the session failed", true, false, {"Shutdown: scene gone, device up", "destroyed"}},
      {"the device failed", false, false, {"Shutdown: scene gone, device gone", "destroyed"}},
  };
  gpu::TakeValidationMessages();
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    Log log;
    {
      programs::Show show;
      show.TakeSession(std::make_unique<ProbeSession>(show.Device(), show, log));
      if (path.createDevice) {
        ASSERT_TRUE(show.Device().CreateHeadless());
      }
      if (path.buildScene) {
        EXPECT_TRUE(show.BuildScene(geometry::SpherePrecision::Single, 64, 64));
        EXPECT_TRUE(show.SceneBuilt());
      }
      EXPECT_TRUE(log.empty()) << "nothing is torn down before the show ends";
    }
    EXPECT_EQ(log, path.expected);
    EXPECT_TRUE(gpu::TakeValidationMessages().empty());
  }
}

// The scene's depth can be copied out only for a session that takes it.
TEST(Show, MakesTheDepthACopySourceOnlyForASessionThatTakesIt) {
  for (bool takesDepth : {false, true}) {
    SCOPED_TRACE(takesDepth);
    Log log;
    programs::Show show;
    show.TakeSession(std::make_unique<ProbeSession>(show.Device(), show, log, takesDepth));
    ASSERT_TRUE(show.Device().CreateHeadless());
    ASSERT_TRUE(show.BuildScene(geometry::SpherePrecision::Single, 64, 64));
    gpu::Texture2DDesc desc;
    show.Scene().depthBuffer.GetTexture()->GetDesc(&desc);
    EXPECT_EQ((desc.MiscFlags & gpu::kMiscCopySource) != 0, takesDepth);
  }
}

}  // namespace

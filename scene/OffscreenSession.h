// A headset session without a headset, for the tests, the benchmarks and the
// capture tool: two eye images of its own that the frame code draws into, the
// eye data given by its owner in either shape, and each committed eye read
// back. It stands in for a program's runtime by its shape (the eye data the
// frame code gets) and its image format (sRGB images encode the final quad's
// output on write, as the openvr program's do).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "headset/HeadsetSession.h"
#include "geometry/Matrix.h"
#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"
#include "render/DrawTarget.h"

namespace scene {

// What an eye is given, for either shape: the pose and field of view, or the
// eye-to-head and head matrices with a projection made from the field of view.
struct OffscreenEye {
  headset::EyePose pose;
  headset::EyeFov fov;
  geometry::Matrix4 eyeToHead = geometry::Identity();
  geometry::Matrix4 head = geometry::Identity();
};

// How the eye-transform shape turns a field of view into the runtime's
// projection for the given planes.
using ProjectionRule = geometry::Matrix4 (*)(const headset::EyeFov& fov, float nearPlane, float farPlane);

class OffscreenSession final : public headset::HeadsetSession {
 public:
  enum class Shape { PoseAndFov, EyeTransforms };
  struct Settings {
    uint32_t width = 0;
    uint32_t height = 0;
    Shape shape = Shape::PoseAndFov;
    bool srgb = false;
    // Null: the frame code's own projection from a field of view.
    ProjectionRule projection = nullptr;
  };

  OffscreenSession(device::RenderDevice& device, const Settings& settings);
  ~OffscreenSession() override;

  // Both eye images; false when either could not be made.
  bool Create() override;
  bool Shutdown() override;
  void GetEyeImageSize(uint32_t& width, uint32_t& height) override;
  bool BeginFrame() override;
  // The eye's data in the session's shape. The pose shape also clears the
  // eye's image to (0, 0, 0, 0), as its runtimes hand out images as they were
  // left.
  headset::EyeData GetEyeData(int eye, float nearPlane, float farPlane) override;
  render::DrawTarget SetEyeTarget(int eye) override;
  // Reads the eye back; an empty image when that failed.
  void CommitEye(int eye) override;
  bool EndFrame() override;

  // width x height RGBA texels, top row first, as stored in the eye's image
  // at its last commit.
  const std::vector<uint8_t>& Committed(int eye) const { return committed_[eye]; }

  // What the eyes are given; the owner may change it between frames.
  OffscreenEye eyes[2];

  // What the frame code did, for the tests.
  int frames = 0;
  int commits[2] = {0, 0};
  int targetsGiven[2] = {0, 0};
  int lastTarget = -1;
  // Every frame-time call in order, e.g. "BeginFrame", "GetEyeTransforms 0",
  // "GetProjection 0 1 3000", while recordCalls is set.
  bool recordCalls = false;
  std::vector<std::string> calls;

 private:
  void Record(std::string call);

  Settings settings_;
  gpu::RefPtr<gpu::Texture2D> textures_[2];
  gpu::RefPtr<gpu::RenderTargetView> views_[2];
  std::vector<uint8_t> committed_[2];
};

}  // namespace scene

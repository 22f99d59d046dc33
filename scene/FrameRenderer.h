// The frame code shared by every program and the capture tool. The eye data
// differ between the runtimes (headset/HeadsetSession.h), so the session is a
// template parameter; everything else is shared, non-template code. Nothing
// here allocates.
#pragma once

#include <cstdint>

#include "scene/EyeView.h"
#include "headset/HeadsetSession.h"
#include "scene/SceneScript.h"

namespace render {
class PostChain;
}

namespace scene {

class Scene;

// The savings a frame may use. Each gives the same eye images, byte for byte,
// as the frame without it; with all off a frame does the full work, which
// is kept so the two can be compared in one build.
struct DrawPath {
  // Tiles and rocks whose bounding sphere is out of the eye's view are left
  // out of its draws.
  bool cullInstances = true;
  // The tiles, rocks and sphere are drawn from their indexed forms.
  bool indexedMeshes = true;
  // The post chain's glow add runs inside the sharpen (PostChain's fused
  // form). Off by default: it samples the glow sum nine times where the
  // separate add samples it once, and on lavapipe, which samples on the CPU,
  // that costs more than the write and read of the sum it saves.
  bool fusedPost = false;
};
// Culling and indexed meshes on; VELL_DRAW_PATH=plain asks for the full work,
// VELL_DRAW_PATH=fused for every saving and the fused post chain.
DrawPath DrawPathFromEnvironment();

// The scene pass in the order it draws; the first stage also clears.
enum class SceneStage { Backdrop, Tiles, Rocks, Sphere };
constexpr SceneStage kSceneStages[] = {SceneStage::Backdrop, SceneStage::Tiles, SceneStage::Rocks, SceneStage::Sphere};
const char* SceneStageName(SceneStage stage);

// What the last scene pass drew.
struct SceneDrawCounts {
  uint32_t tiles = 0;
  uint32_t rocks = 0;
  // Vertex-stage runs the draws asked for: per instance the mesh's vertex
  // count, or its distinct vertices when indexed (the most a vertex cache
  // can save).
  uint64_t vertexRuns = 0;
};

class FrameRenderer {
 public:
  // The scene pass draws `scene` into its scene target, which `post` reads.
  FrameRenderer(Scene& scene, render::PostChain& post, DrawPath path = DrawPathFromEnvironment());

  // BeginFrame, both eyes, EndFrame; neither result is examined.
  template <headset::HeadsetFrameSession Session>
  void RenderFrame(Session& session, float t);

  template <headset::HeadsetFrameSession Session>
  void RenderEye(Session& session, int eye, const scene::ScriptValues& values, float t);

  // The constants of one eye on the four scene programs, by name.
  void SetSceneConstants(const scene::EyeMatrices& eye, const scene::ScriptValues& values, float t);
  // Depth and scene target cleared, then backdrop, tiles, rocks and sphere,
  // the instances culled against the eye's own view where the path says so.
  void DrawScene(const scene::EyeMatrices& eye);
  // One stage of DrawScene; the stages in their order make the scene pass.
  void DrawSceneStage(SceneStage stage, const scene::EyeMatrices& eye);
  // Into the eye image the session gave.
  void RunPostChain(const render::DrawTarget& eyeTarget, float fade);

  const DrawPath& GetDrawPath() const { return path_; }
  const SceneDrawCounts& LastSceneCounts() const { return lastCounts_; }

 private:
  Scene& scene_;
  render::PostChain& post_;
  DrawPath path_;
  SceneDrawCounts lastCounts_;
};

// The eye's matrices from whichever eye data the session delivers.
template <headset::HeadsetFrameSession Session>
scene::EyeMatrices EyeMatricesFrom(Session& session, int eye, const scene::ScriptValues& values);

// The eye's matrices from what the session delivers.
scene::EyeMatrices EyeMatricesFor(const headset::EyePose& pose, const headset::EyeFov& fov,
                                  const scene::ScriptValues& values);
scene::EyeMatrices EyeMatricesFor(const geometry::Matrix4& eyeToHead, const geometry::Matrix4& head,
                                  const geometry::Matrix4& projection, const scene::ScriptValues& values);

template <headset::HeadsetFrameSession Session>
void FrameRenderer::RenderFrame(Session& session, float t) {
  session.BeginFrame();
  const scene::ScriptValues values = scene::EvaluateScript(t);
  for (int eye = 0; eye < 2; ++eye) RenderEye(session, eye, values, t);
  session.EndFrame();
}

template <headset::HeadsetFrameSession Session>
scene::EyeMatrices EyeMatricesFrom(Session& session, int eye, const scene::ScriptValues& values) {
  if constexpr (headset::PoseAndFovSession<Session>) {
    headset::EyePose pose;
    headset::EyeFov fov;
    session.GetEyeView(eye, pose, fov);
    return EyeMatricesFor(pose, fov, values);
  } else {
    static_assert(headset::EyeTransformSession<Session>, "a session delivers either a pose and fov or eye transforms");
    geometry::Matrix4 eyeToHead = geometry::Identity(), head = geometry::Identity(), projection = geometry::Identity();
    session.GetEyeTransforms(eye, eyeToHead, head);
    session.GetProjection(eye, projection, scene::kNearPlane, scene::kFarPlane);
    return EyeMatricesFor(eyeToHead, head, projection, values);
  }
}

template <headset::HeadsetFrameSession Session>
void FrameRenderer::RenderEye(Session& session, int eye, const scene::ScriptValues& values, float t) {
  const scene::EyeMatrices matrices = EyeMatricesFrom(session, eye, values);
  SetSceneConstants(matrices, values, t);
  DrawScene(matrices);
  RunPostChain(session.SetEyeTarget(eye), values.fade);
  session.CommitEye(eye);
}

}  // namespace scene

// The frame code shared by every program and the capture tool. The eye data
// differ between the runtimes (headset/HeadsetSession.h), so the session is a
// template parameter; everything else is shared, non-template code. Nothing
// here allocates.
#pragma once

#include <cstdint>

#include "scene/EyeView.h"
#include "headset/HeadsetSession.h"
#include "scene/SceneScript.h"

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
  explicit FrameRenderer(Scene& scene, DrawPath path = DrawPathFromEnvironment());

  // BeginFrame, both eyes, EndFrame; neither result is examined.
  template <HeadsetFrameSession Session>
  void RenderFrame(Session& session, float t);

  template <HeadsetFrameSession Session>
  void RenderEye(Session& session, int eye, const vell::ScriptValues& values, float t);

  // The constants of one eye on the four scene programs, by name.
  void SetSceneConstants(const vell::EyeMatrices& eye, const vell::ScriptValues& values, float t);
  // Depth and scene target cleared, then backdrop, tiles, rocks and sphere,
  // the instances culled against the eye's own view where the path says so.
  void DrawScene(const vell::EyeMatrices& eye);
  // One stage of DrawScene; the stages in their order make the scene pass.
  void DrawSceneStage(SceneStage stage, const vell::EyeMatrices& eye);
  // Into the eye image the session gave.
  void RunPostChain(const render::DrawTarget& eyeTarget, float fade);

  const DrawPath& GetDrawPath() const { return path; }
  const SceneDrawCounts& LastSceneCounts() const { return lastCounts; }

 private:
  Scene& scene;
  DrawPath path;
  SceneDrawCounts lastCounts;
};

// The eye's matrices from whichever eye data the session delivers.
template <HeadsetFrameSession Session>
vell::EyeMatrices EyeMatricesFrom(Session& session, int eye, const vell::ScriptValues& values);

// The eye's matrices from what the session delivers.
vell::EyeMatrices EyeMatricesFor(const vell::EyePose& pose, const vell::EyeFov& fov, const vell::ScriptValues& values);
vell::EyeMatrices EyeMatricesFor(const vell::Matrix4& eyeToHead, const vell::Matrix4& head,
                                 const vell::Matrix4& projection, const vell::ScriptValues& values);

template <HeadsetFrameSession Session>
void FrameRenderer::RenderFrame(Session& session, float t) {
  session.BeginFrame();
  const vell::ScriptValues values = vell::EvaluateScript(t);
  for (int eye = 0; eye < 2; ++eye) RenderEye(session, eye, values, t);
  session.EndFrame();
}

template <HeadsetFrameSession Session>
vell::EyeMatrices EyeMatricesFrom(Session& session, int eye, const vell::ScriptValues& values) {
  if constexpr (PoseAndFovSession<Session>) {
    vell::EyePose pose;
    vell::EyeFov fov;
    session.GetEyeView(eye, pose, fov);
    return EyeMatricesFor(pose, fov, values);
  } else {
    static_assert(EyeTransformSession<Session>, "a session delivers either a pose and fov or eye transforms");
    vell::Matrix4 eyeToHead = vell::Identity(), head = vell::Identity(), projection = vell::Identity();
    session.GetEyeTransforms(eye, eyeToHead, head);
    session.GetProjection(eye, projection, vell::kNearPlane, vell::kFarPlane);
    return EyeMatricesFor(eyeToHead, head, projection, values);
  }
}

template <HeadsetFrameSession Session>
void FrameRenderer::RenderEye(Session& session, int eye, const vell::ScriptValues& values, float t) {
  const vell::EyeMatrices matrices = EyeMatricesFrom(session, eye, values);
  SetSceneConstants(matrices, values, t);
  DrawScene(matrices);
  RunPostChain(session.SetEyeTarget(eye), values.fade);
  session.CommitEye(eye);
}

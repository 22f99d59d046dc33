// The frame code shared by every program and the capture tool, over any
// headset session (headset/HeadsetSession.h). Nothing here allocates.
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

  // BeginFrame, both eyes where the session wants them, EndFrame; neither
  // result is examined.
  void RenderFrame(headset::HeadsetSession& session, float t);
  // The eye's data, constants, scene pass, its depth to the session, post
  // chain into the eye's image, CommitEye.
  void RenderEye(headset::HeadsetSession& session, int eye, const scene::ScriptValues& values, float t);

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

// The eye's matrices from the eye data the session delivers for this frame.
scene::EyeMatrices EyeMatricesFrom(headset::HeadsetSession& session, int eye, const scene::ScriptValues& values);
// The eye's matrices from either shape of eye data.
scene::EyeMatrices EyeMatricesFor(const headset::EyeData& data, const scene::ScriptValues& values);

}  // namespace scene

#include "scene/FrameRenderer.h"

#include "scene/Scene.h"
#include "geometry/Frustum.h"
#include "platform/Settings.h"

namespace {

const float kLightPosition[3] = {0.0f, 25.0f, 0.0f};

}  // namespace

vell::EyeMatrices EyeMatricesFor(const vell::EyePose& pose, const vell::EyeFov& fov, const vell::ScriptValues& values) {
  return {vell::ViewFromWorld(vell::WorldFromEye(pose, values.pitch, values.camera)),
          vell::ProjectionFromFov(fov, vell::kNearPlane, vell::kFarPlane)};
}

vell::EyeMatrices EyeMatricesFor(const vell::Matrix4& eyeToHead, const vell::Matrix4& head,
                                 const vell::Matrix4& projection, const vell::ScriptValues& values) {
  return {vell::ViewFromWorld(vell::WorldFromEye(eyeToHead, head, values.pitch, values.camera)), projection};
}

DrawPath DrawPathFromEnvironment() {
  enum { kSaving, kPlain, kFused };
  switch (platform::Settings().Choice("VELL_DRAW_PATH", {"saving", "plain", "fused"}, kSaving, "the saving path")) {
    case kPlain: return {false, false, false};
    case kFused: return {true, true, true};
    default: return {};
  }
}

FrameRenderer::FrameRenderer(Scene& scene, DrawPath path) : scene(scene), path(path) {}

void FrameRenderer::SetSceneConstants(const vell::EyeMatrices& eye, const vell::ScriptValues& values, float t) {
  const float camera[3] = {values.camera.x, values.camera.y, values.camera.z};
  // The shared constants go to every scene program, for the second eye again
  // although only the matrices change.
  for (ShaderProgram* program :
       {&scene.tileProgram, &scene.backdropProgram, &scene.rockProgram, &scene.sphereProgram}) {
    program->SetVector3("v3CameraPosition", camera);
    program->SetVector3("v3LightPosition", kLightPosition);
    program->SetMatrix("matView", eye.view.Data());
    program->SetMatrix("matProjection", eye.projection.Data());
  }
  scene.tileProgram.SetVector4("fScrollStrength", values.scroll);
  scene.tileProgram.SetFloat("fTextureScroll", t);
  scene.tileProgram.SetTexture("texTerrain", &scene.streakTexture);
  scene.backdropProgram.SetMatrix("matWorld", vell::BackdropWorld().Data());
  scene.sphereProgram.SetMatrix("matWorld", vell::SphereWorld(values.sphereYaw).Data());
}

const char* SceneStageName(SceneStage stage) {
  switch (stage) {
    case SceneStage::Backdrop: return "backdrop";
    case SceneStage::Tiles: return "tiles";
    case SceneStage::Rocks: return "rocks";
    case SceneStage::Sphere: return "sphere";
  }
  return "?";
}

void FrameRenderer::DrawScene(const vell::EyeMatrices& eye) {
  for (SceneStage stage : kSceneStages) DrawSceneStage(stage, eye);
}

void FrameRenderer::DrawSceneStage(SceneStage stage, const vell::EyeMatrices& eye) {
  const VertexForm form = path.indexedMeshes ? VertexForm::Indexed : VertexForm::Expanded;
  const vell::Frustum frustum = vell::FrustumFromViewProjection(vell::Multiply(eye.view, eye.projection));
  const vell::Frustum* cullTo = path.cullInstances ? &frustum : nullptr;
  switch (stage) {
    case SceneStage::Backdrop: {
      const float transparentBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      scene.depthBuffer.Clear(1.0f);
      scene.sceneTarget.SetAsTarget(&scene.depthBuffer);
      scene.sceneTarget.Clear(transparentBlack);
      scene.backdropProgram.Apply();
      scene.backdropQuad.Bind();
      scene.backdropQuad.Draw();
      lastCounts = {};
      lastCounts.vertexRuns = scene.backdropQuad.GetVertexCount();
      break;
    }
    case SceneStage::Tiles:
      scene.tileProgram.Apply();
      lastCounts.tiles = scene.tileInstances.Draw(form, cullTo);
      lastCounts.vertexRuns += uint64_t{lastCounts.tiles} * scene.tileMesh.GetVertexRuns(form);
      break;
    case SceneStage::Rocks:
      scene.rockProgram.Apply();
      lastCounts.rocks = scene.rockInstances.Draw(form, cullTo);
      lastCounts.vertexRuns += uint64_t{lastCounts.rocks} * scene.rockMesh.GetVertexRuns(form);
      break;
    case SceneStage::Sphere:
      scene.sphereProgram.Apply();
      scene.sphereMesh.Bind(form);
      scene.sphereMesh.Draw(form);
      lastCounts.vertexRuns += scene.sphereMesh.GetVertexRuns(form);
      break;
  }
}

void FrameRenderer::RunPostChain(const render::DrawTarget& eyeTarget, float fade) {
  scene.postChain.Run(eyeTarget, fade, path.fusedPost);
}

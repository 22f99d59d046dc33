/*
 * Draws one stereo frame: for each eye it derives the matrices, sets the shader constants, runs
 * the scene stages, hands over the depth and runs the post chain into the eye's image. Both eyes
 * use the same scene target and depth buffer, so one eye is finished and committed before the next
 * begins. The draw path chooses culling, indexed meshes and the fused post chain, and the stages
 * leave their counts in lastCounts_.
 */
#include "scene/FrameRenderer.h"

#include <variant>

#include "scene/Scene.h"
#include "geometry/Frustum.h"
#include "render/PostChain.h"
#include "platform/Settings.h"

namespace scene {

namespace {

const float kLightPosition[3] = {0.0f, 25.0f, 0.0f};

}  // namespace

// The pose shape has its projection built here from the field of view. The transform shape already
// carries one, so only its view is derived.
scene::EyeMatrices EyeMatricesFor(const headset::EyeData& data, const scene::ScriptValues& values) {
  if (const auto* view = std::get_if<headset::PoseAndFov>(&data)) {
    return {scene::ViewFromWorld(scene::WorldFromEye(view->pose, values.pitch, values.camera)),
            scene::ProjectionFromFov(view->fov, scene::kNearPlane, scene::kFarPlane)};
  }
  const auto& transforms = std::get<headset::EyeTransforms>(data);
  return {scene::ViewFromWorld(scene::WorldFromEye(transforms.eyeToHead, transforms.head, values.pitch, values.camera)),
          transforms.projection};
}

scene::EyeMatrices EyeMatricesFrom(headset::HeadsetSession& session, int eye, const scene::ScriptValues& values) {
  // The session gets the same planes that the pose shape's projection uses, so either shape is
  // asked for one depth range.
  return EyeMatricesFor(session.GetEyeData(eye, scene::kNearPlane, scene::kFarPlane), values);
}

DrawPath DrawPathFromEnvironment() {
  enum { kSaving, kPlain, kFused };
  // The enumerators stand in the order of the listed words, from 0 for "saving" to 2 for "fused",
  // so the two lists have to change together.
  switch (platform::Settings().Choice("VELL_DRAW_PATH", {"saving", "plain", "fused"}, kSaving, "the saving path")) {
    case kPlain:
      return {false, false, false};
    case kFused:
      return {true, true, true};
    default:
      // The member defaults of DrawPath: culling and indexed meshes on, fused post off.
      return {};
  }
}

// Scene and post chain are held by reference and must outlive the renderer.
FrameRenderer::FrameRenderer(Scene& scene, render::PostChain& post, DrawPath path)
    : scene_(scene), post_(post), path_(path) {}

void FrameRenderer::RenderFrame(headset::HeadsetSession& session, float t) {
  session.BeginFrame();
  // Nothing is drawn for a frame the runtime will not show.
  if (session.WantsEyeImages()) {
    // Evaluated once per frame, so both eyes show the same moment of the script.
    const scene::ScriptValues values = scene::EvaluateScript(t);
    for (int eye = 0; eye < 2; ++eye) RenderEye(session, eye, values, t);
  }
  // Also reached when the eyes were skipped, so each BeginFrame is paired with an EndFrame.
  session.EndFrame();
}

void FrameRenderer::RenderEye(headset::HeadsetSession& session, int eye, const scene::ScriptValues& values, float t) {
  const scene::EyeMatrices matrices = EyeMatricesFrom(session, eye, values);
  SetSceneConstants(matrices, values, t);
  DrawScene(matrices);
  // Has to stand between the draws that fill the depth and the Discard that gives up its contents.
  session.SubmitEyeDepth(eye, scene_.depthBuffer.GetTexture());
  // Nothing reads the depth after this (a runtime that takes it has its
  // copy), so the scene pass does not store it.
  scene_.depthBuffer.Discard();
  RunPostChain(session.SetEyeTarget(eye), values.fade);
  session.CommitEye(eye);
}

void FrameRenderer::SetSceneConstants(const scene::EyeMatrices& eye, const scene::ScriptValues& values, float t) {
  const float camera[3] = {values.camera.x, values.camera.y, values.camera.z};
  // The shared constants go to every scene program, for the second eye again
  // although only the matrices change.
  for (render::ShaderProgram* program :
       {&scene_.tileProgram, &scene_.backdropProgram, &scene_.rockProgram, &scene_.sphereProgram}) {
    program->SetVector3("v3CameraPosition", camera);
    program->SetVector3("v3LightPosition", kLightPosition);
    program->SetMatrix("matView", eye.view.Data());
    program->SetMatrix("matProjection", eye.projection.Data());
  }
  scene_.tileProgram.SetVector4("fScrollStrength", values.scroll);
  scene_.tileProgram.SetFloat("fTextureScroll", t);
  scene_.tileProgram.SetTexture("texTerrain", &scene_.streakTexture);
  scene_.backdropProgram.SetMatrix("matWorld", scene::BackdropWorld().Data());
  scene_.sphereProgram.SetMatrix("matWorld", scene::SphereWorld(values.sphereYaw).Data());
}

const char* SceneStageName(SceneStage stage) {
  switch (stage) {
    case SceneStage::Backdrop:
      return "backdrop";
    case SceneStage::Tiles:
      return "tiles";
    case SceneStage::Rocks:
      return "rocks";
    case SceneStage::Sphere:
      return "sphere";
  }
  // Reached only by a value outside the enumeration. With no default case, compilers can warn when
  // a new stage lacks a name.
  return "?";
}

void FrameRenderer::DrawScene(const scene::EyeMatrices& eye) {
  for (SceneStage stage : kSceneStages) DrawSceneStage(stage, eye);
}

void FrameRenderer::DrawSceneStage(SceneStage stage, const scene::EyeMatrices& eye) {
  const render::VertexForm form = path_.indexedMeshes ? render::VertexForm::Indexed : render::VertexForm::Expanded;
  // Row-vector order, view before projection. The frustum is a local of this call, so the pointer
  // to it must not be kept by the draws.
  const geometry::Frustum frustum = geometry::FrustumFromViewProjection(geometry::Multiply(eye.view, eye.projection));
  const geometry::Frustum* cullTo = path_.cullInstances ? &frustum : nullptr;
  switch (stage) {
    case SceneStage::Backdrop: {
      const float transparentBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      scene_.depthBuffer.Clear(1.0f);
      scene_.sceneTarget.SetAsTarget(&scene_.depthBuffer);
      scene_.sceneTarget.Clear(transparentBlack);
      scene_.backdropProgram.Apply();
      scene_.backdropQuad.Bind();
      scene_.backdropQuad.Draw();
      // Counts start over with the backdrop and the later stages add to vertexRuns, so running a
      // later stage again without this one counts its vertices twice.
      lastCounts_ = {};
      lastCounts_.vertexRuns = scene_.backdropQuad.GetVertexCount();
      break;
    }
    case SceneStage::Tiles:
      scene_.tileProgram.Apply();
      lastCounts_.tiles = scene_.tileInstances.Draw(form, cullTo);
      // Only instances that were drawn are counted, after any culling. The product is widened to
      // 64 bits first: 100000 instances of 50000 runs make 5000000000, more than 32 bits hold.
      lastCounts_.vertexRuns += uint64_t{lastCounts_.tiles} * scene_.tileMesh.GetVertexRuns(form);
      break;
    case SceneStage::Rocks:
      scene_.rockProgram.Apply();
      lastCounts_.rocks = scene_.rockInstances.Draw(form, cullTo);
      lastCounts_.vertexRuns += uint64_t{lastCounts_.rocks} * scene_.rockMesh.GetVertexRuns(form);
      break;
    case SceneStage::Sphere:
      scene_.sphereProgram.Apply();
      // Bind, Draw and the count get the same form, so the buffers, the draw call and the reported
      // runs agree.
      scene_.sphereMesh.Bind(form);
      scene_.sphereMesh.Draw(form);
      lastCounts_.vertexRuns += scene_.sphereMesh.GetVertexRuns(form);
      break;
  }
}

void FrameRenderer::RunPostChain(const render::DrawTarget& eyeTarget, float fade) {
  post_.Run(eyeTarget, fade, path_.fusedPost);
}

}  // namespace scene

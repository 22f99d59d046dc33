#include "scene/FrameRenderer.h"

#include "scene/Scene.h"
#include "geometry/Frustum.h"
#include "platform/Settings.h"

namespace scene {

namespace {

const float kLightPosition[3] = {0.0f, 25.0f, 0.0f};

}  // namespace

scene::EyeMatrices EyeMatricesFor(const headset::EyePose& pose, const headset::EyeFov& fov, const scene::ScriptValues& values) {
  return {scene::ViewFromWorld(scene::WorldFromEye(pose, values.pitch, values.camera)),
          scene::ProjectionFromFov(fov, scene::kNearPlane, scene::kFarPlane)};
}

scene::EyeMatrices EyeMatricesFor(const geometry::Matrix4& eyeToHead, const geometry::Matrix4& head,
                                 const geometry::Matrix4& projection, const scene::ScriptValues& values) {
  return {scene::ViewFromWorld(scene::WorldFromEye(eyeToHead, head, values.pitch, values.camera)), projection};
}

DrawPath DrawPathFromEnvironment() {
  enum { kSaving, kPlain };
  if (platform::Settings().Choice("VELL_DRAW_PATH", {"saving", "plain"}, kSaving, "the saving path") == kPlain)
    return {false, false};
  return {};
}

FrameRenderer::FrameRenderer(Scene& scene, DrawPath path) : scene(scene), path(path) {}

void FrameRenderer::SetSceneConstants(const scene::EyeMatrices& eye, const scene::ScriptValues& values, float t) {
  const float camera[3] = {values.camera.x, values.camera.y, values.camera.z};
  // The shared constants go to every scene program, for the second eye again
  // although only the matrices change.
  for (render::ShaderProgram* program :
       {&scene.tileProgram, &scene.backdropProgram, &scene.rockProgram, &scene.sphereProgram}) {
    program->SetVector3("v3CameraPosition", camera);
    program->SetVector3("v3LightPosition", kLightPosition);
    program->SetMatrix("matView", eye.view.Data());
    program->SetMatrix("matProjection", eye.projection.Data());
  }
  scene.tileProgram.SetVector4("fScrollStrength", values.scroll);
  scene.tileProgram.SetFloat("fTextureScroll", t);
  scene.tileProgram.SetTexture("texTerrain", &scene.streakTexture);
  scene.backdropProgram.SetMatrix("matWorld", scene::BackdropWorld().Data());
  scene.sphereProgram.SetMatrix("matWorld", scene::SphereWorld(values.sphereYaw).Data());
}

void FrameRenderer::DrawScene(const scene::EyeMatrices& eye) {
  const float transparentBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  scene.depthBuffer.Clear(1.0f);
  scene.sceneTarget.SetAsTarget(&scene.depthBuffer);
  scene.sceneTarget.Clear(transparentBlack);

  scene.backdropProgram.Apply();
  scene.backdropQuad.Bind();
  scene.backdropQuad.Draw();

  const render::VertexForm form = path.indexedMeshes ? render::VertexForm::Indexed : render::VertexForm::Expanded;
  const geometry::Frustum frustum = geometry::FrustumFromViewProjection(geometry::Multiply(eye.view, eye.projection));
  const geometry::Frustum* cullTo = path.cullInstances ? &frustum : nullptr;

  scene.tileProgram.Apply();
  lastCounts.tiles = scene.tileInstances.Draw(form, cullTo);

  scene.rockProgram.Apply();
  lastCounts.rocks = scene.rockInstances.Draw(form, cullTo);

  scene.sphereProgram.Apply();
  scene.sphereMesh.Bind(form);
  scene.sphereMesh.Draw(form);

  lastCounts.vertexRuns = uint64_t{lastCounts.tiles} * scene.tileMesh.GetVertexRuns(form) +
                          uint64_t{lastCounts.rocks} * scene.rockMesh.GetVertexRuns(form) +
                          scene.sphereMesh.GetVertexRuns(form) + scene.backdropQuad.GetVertexCount();
}

void FrameRenderer::RunPostChain(float fade) { scene.postChain.Run(fade); }

}  // namespace scene

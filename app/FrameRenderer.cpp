/*
 * Carries one eye from tracking data to pixels: the eye's matrices are built first, then set as
 * constants on the scene programs, which DrawScene applies in turn to fill the scene target that
 * the post chain then works from. The order matters, since the programs and targets live in the
 * shared Scene and the second eye overwrites what the first left there.
 */
#include "app/FrameRenderer.h"

#include "app/Scene.h"

namespace {

const float kLightPosition[3] = {0.0f, 25.0f, 0.0f};

}  // namespace

vell::EyeMatrices EyeMatricesFor(const vell::EyePose& pose, const vell::EyeFov& fov, const vell::ScriptValues& values) {
  return {vell::ViewFromWorld(vell::WorldFromEye(pose, values.pitch, values.camera)),
          vell::ProjectionFromFov(fov, vell::kNearPlane, vell::kFarPlane)};
}

// Here the projection arrives finished; RenderEye asked the session for it with the same near and
// far planes the other overload uses, so both kinds of session share one depth range.
vell::EyeMatrices EyeMatricesFor(const vell::Matrix4& eyeToHead, const vell::Matrix4& head,
                                 const vell::Matrix4& projection, const vell::ScriptValues& values) {
  return {vell::ViewFromWorld(vell::WorldFromEye(eyeToHead, head, values.pitch, values.camera)), projection};
}

FrameRenderer::FrameRenderer(Scene& scene) : scene(scene) {}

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
  // Only backdrop and sphere get a world matrix; tiles and rocks are placed by their instance
  // records.
  scene.backdropProgram.SetMatrix("matWorld", vell::BackdropWorld().Data());
  scene.sphereProgram.SetMatrix("matWorld", vell::SphereWorld(values.sphereYaw).Data());
}

void FrameRenderer::DrawScene() {
  const float transparentBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // 1.0 is the far end of the depth range, so nothing from the previous eye can hide this one.
  scene.depthBuffer.Clear(1.0f);
  scene.sceneTarget.SetAsTarget(&scene.depthBuffer);
  scene.sceneTarget.Clear(transparentBlack);

  scene.backdropProgram.Apply();
  scene.backdropQuad.Bind();
  scene.backdropQuad.Draw();

  scene.tileProgram.Apply();
  scene.tileInstances.Draw();

  scene.rockProgram.Apply();
  scene.rockInstances.Draw();

  scene.sphereProgram.Apply();
  scene.sphereMesh.Bind();
  scene.sphereMesh.Draw();
}

void FrameRenderer::RunPostChain(float fade) { scene.postChain.Run(fade); }

// One frame of the show for either headset runtime: the tracking update, the
// script's values at music time t, then for eye 0 and eye 1 the eye's view and
// projection, the constants set by name on the scene programs, the scene pass
// into the eye-size targets, the eye image as target, the post-processing
// chain into it and the hand-over to the runtime; then the frame's end.
//
// The eye data differ between the runtimes (app/HeadsetSession.h), so the
// session is a template parameter; everything else is shared, non-template
// code. Nothing here allocates.
#pragma once

#include "app/EyeView.h"
#include "app/HeadsetSession.h"
#include "app/SceneScript.h"

class Scene;

class FrameRenderer {
 public:
  explicit FrameRenderer(Scene& scene);

  // BeginFrame, both eyes, EndFrame; neither result is examined.
  template <HeadsetFrameSession Session>
  void RenderFrame(Session& session, float t);

  template <HeadsetFrameSession Session>
  void RenderEye(Session& session, int eye, const vell::ScriptValues& values, float t);

  // The constants of one eye on the four scene programs, by name.
  void SetSceneConstants(const vell::EyeMatrices& eye, const vell::ScriptValues& values, float t);
  // Depth and scene target cleared, then backdrop, tiles, rocks and sphere.
  void DrawScene();
  // Into whatever render target is current: the eye image.
  void RunPostChain(float fade);

 private:
  Scene& scene;
};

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
void FrameRenderer::RenderEye(Session& session, int eye, const vell::ScriptValues& values, float t) {
  vell::EyeMatrices matrices;
  if constexpr (PoseAndFovSession<Session>) {
    vell::EyePose pose;
    vell::EyeFov fov;
    session.GetEyeView(eye, pose, fov);
    matrices = EyeMatricesFor(pose, fov, values);
  } else {
    static_assert(EyeTransformSession<Session>, "a session delivers either a pose and fov or eye transforms");
    vell::Matrix4 eyeToHead = vell::Identity(), head = vell::Identity(), projection = vell::Identity();
    session.GetEyeTransforms(eye, eyeToHead, head);
    session.GetProjection(eye, projection, vell::kNearPlane, vell::kFarPlane);
    matrices = EyeMatricesFor(eyeToHead, head, projection, values);
  }
  SetSceneConstants(matrices, values, t);
  DrawScene();
  session.SetEyeTarget(eye);
  RunPostChain(values.fade);
  session.CommitEye(eye);
}

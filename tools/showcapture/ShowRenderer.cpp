#include "tools/showcapture/ShowRenderer.h"

#include <cstring>

#include "scene/FrameRenderer.h"
#include "scene/SceneScript.h"
#include "programs/ShowShutdown.h"
#include "platform/Random.h"

namespace showcapture {

ShowSettings SettingsFrom(const CaptureOptions& options) {
  ShowSettings s;
  s.program = options.program;
  s.view = options.view;
  s.width = options.width;
  s.height = options.height;
  s.head = options.head;
  s.flatFovDegrees = options.flatFovDegrees;
  return s;
}

ShowRenderer::ShowRenderer(const ShowSettings& settings)
    : settings(settings), eyeWidth(settings.view == View::Both ? settings.width / 2 : settings.width) {}

ShowRenderer::~ShowRenderer() {
  // No music plays here; the soundtrack is rendered apart.
  programs::ShutDownShow(scene, {}, [this] {
    if (poseSession) poseSession->Shutdown();
    if (transformSession) transformSession->Shutdown();
  }, device);
}

bool ShowRenderer::Create(std::string& error) {
  if (!device.CreateHeadless()) {
    error = "no Vulkan device could be opened (is a Vulkan driver such as lavapipe installed?)";
    return false;
  }
  CaptureEye eyes[2];
  if (settings.view == View::Flat) {
    eyes[0] = FlatEye(settings.head, settings.flatFovDegrees, eyeWidth, settings.height);
    eyes[1] = eyes[0];
  } else {
    eyes[0] = HeadsetEye(0, settings.head);
    eyes[1] = HeadsetEye(1, settings.head);
  }
  bool imagesMade = false;
  if (settings.program == Program::Ovr) {
    poseSession = std::make_unique<PoseCaptureSession>(device, eyeWidth, settings.height, eyes);
    imagesMade = poseSession->Create();
  } else {
    transformSession = std::make_unique<TransformCaptureSession>(device, eyeWidth, settings.height, eyes);
    imagesMade = transformSession->Create();
  }
  if (!imagesMade) {
    error = "the eye images could not be made at " + std::to_string(eyeWidth) + "x" + std::to_string(settings.height);
    return false;
  }

  scene.emplace(device, settings.program == Program::Ovr ? geometry::SpherePrecision::Double
                                                          : geometry::SpherePrecision::Single);
  platform::Srand(1);   // the state a fresh program thread starts in
  if (!scene->Create(eyeWidth, settings.height)) {
    // The programs carry on with whatever was made; a capture would then
    // quietly record a wrong picture, so it stops instead.
    error = "the scene could not be built completely on this device";
    return false;
  }
  return true;
}

template <class Session>
bool ShowRenderer::RenderWith(Session& session, float t, std::vector<uint8_t>& rgba, std::string& error) {
  scene::FrameRenderer renderer(*scene);
  int eyes[2] = {0, 1};
  int eyeCount = 1;
  if (settings.view == View::Both) {
    renderer.RenderFrame(session, t);
    eyeCount = 2;
  } else {
    eyes[0] = settings.view == View::Right ? 1 : 0;
    session.BeginFrame();
    renderer.RenderEye(session, eyes[0], scene::EvaluateScript(t), t);
    session.EndFrame();
  }

  const size_t eyeRow = size_t(eyeWidth) * 4;
  const size_t eyeBytes = eyeRow * settings.height;
  rgba.resize(size_t(settings.width) * settings.height * 4);
  for (int k = 0; k < eyeCount; ++k) {
    const std::vector<uint8_t>& image = session.images.Committed(eyes[k]);
    if (image.size() != eyeBytes) {
      error = "the eye image could not be read back";
      return false;
    }
    for (uint32_t y = 0; y < settings.height; ++y) {
      std::memcpy(&rgba[(size_t(y) * settings.width) * 4 + k * eyeRow], &image[y * eyeRow], eyeRow);
    }
  }
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

bool ShowRenderer::Render(float t, std::vector<uint8_t>& rgba, std::string& error) {
  if (!scene) {
    error = "the renderer was not created";
    return false;
  }
  if (poseSession) return RenderWith(*poseSession, t, rgba, error);
  return RenderWith(*transformSession, t, rgba, error);
}

}  // namespace showcapture

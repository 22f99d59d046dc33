#include "tools/showcapture/ShowRenderer.h"

#include <cstring>
#include <memory>
#include <utility>

#include "scene/FrameRenderer.h"
#include "scene/SceneScript.h"
#include "tools/showcapture/CaptureEye.h"
#include "simhmd/Compositor.h"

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
    : settings_(settings), eyeWidth_(settings.view == View::Both ? settings.width / 2 : settings.width) {}

bool ShowRenderer::Create(std::string& error) {
  if (!show_.Device().CreateHeadless()) {
    error = "no Vulkan device could be opened (is a Vulkan driver such as lavapipe installed?)";
    return false;
  }
  CaptureEye eyes[2];
  if (settings_.view == View::Flat) {
    eyes[0] = FlatEye(settings_.head, settings_.flatFovDegrees, eyeWidth_, settings_.height);
    eyes[1] = eyes[0];
  } else {
    eyes[0] = HeadsetEye(0, settings_.head);
    eyes[1] = HeadsetEye(1, settings_.head);
  }
  auto session = std::make_unique<scene::OffscreenSession>(
      show_.Device(), CaptureImages(settings_.program, eyeWidth_, settings_.height));
  session_ = session.get();
  show_.TakeSession(std::move(session));
  session_->eyes[0] = eyes[0];
  session_->eyes[1] = eyes[1];
  if (!session_->Create()) {
    error = "the eye images could not be made at " + std::to_string(eyeWidth_) + "x" + std::to_string(settings_.height);
    return false;
  }

  if (!show_.BuildScene(
          settings_.program == Program::Ovr ? geometry::SpherePrecision::Double : geometry::SpherePrecision::Single,
          eyeWidth_, settings_.height)) {
    // The programs carry on with whatever was made; a capture would then
    // quietly record a wrong picture, so it stops instead.
    error = "the scene could not be built completely on this device: it lacks the " + show_.Missing().Listed();
    return false;
  }
  return true;
}

bool ShowRenderer::Render(float t, std::vector<uint8_t>& rgba, std::string& error) {
  if (!show_.SceneBuilt()) {
    error = "the renderer was not created";
    return false;
  }
  scene::OffscreenSession& session = *session_;
  scene::FrameRenderer renderer(show_.Scene(), show_.PostChain());
  int eyes[2] = {0, 1};
  int eyeCount = 1;
  if (settings_.view == View::Both) {
    renderer.RenderFrame(session, t);
    eyeCount = 2;
  } else {
    eyes[0] = settings_.view == View::Right ? 1 : 0;
    session.BeginFrame();
    renderer.RenderEye(session, eyes[0], scene::EvaluateScript(t), t);
    session.EndFrame();
  }

  const size_t eyeRow = size_t(eyeWidth_) * 4;
  const size_t eyeBytes = eyeRow * settings_.height;
  rgba.resize(size_t(settings_.width) * settings_.height * 4);
  for (int k = 0; k < eyeCount; ++k) {
    const std::vector<uint8_t>& image = session.Committed(eyes[k]);
    if (image.size() != eyeBytes) {
      error = "the eye image could not be read back";
      return false;
    }
    for (uint32_t y = 0; y < settings_.height; ++y) {
      std::memcpy(&rgba[(size_t(y) * settings_.width) * 4 + k * eyeRow], &image[y * eyeRow], eyeRow);
    }
  }
  simhmd::MakeOpaque(rgba);
  return true;
}

}  // namespace showcapture

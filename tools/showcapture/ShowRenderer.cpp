/*
 * Draws the show at a given time into off-screen eye images and copies them into one RGBA picture.
 * The constructor fixes the image sizes, Create opens the device and builds the session and scene,
 * and Render can then be called for any time. Flat and single-eye views copy one image, Both puts
 * two side by side, and Vr180 draws five cube faces for each eye and has ComposeHalfSphere join
 * them. The session's eye images are reused from frame to frame, so they are read before the next
 * drawing.
 */
#include "tools/showcapture/ShowRenderer.h"

#include <cstring>
#include <memory>
#include <utility>

#include "scene/FrameRenderer.h"
#include "scene/SceneScript.h"
#include "tools/showcapture/CaptureEye.h"
#include "simhmd/Compositor.h"
#include "simhmd/SimulatedHeadset.h"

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

namespace {

// The headset eye's tangents across and up and down, averaged: what a
// half sphere's glow is matched to.
float EyeTangentSpan() {
  // Left plus right is the width in tangents and up plus down the height; half their sum is the
  // mean of the two. The first eye stands for both.
  const simhmd::FovTangents f = simhmd::MakeDisplay(simhmd::RuntimeSettings{}).fov[0];
  return 0.5f * (f.left + f.right + f.up + f.down);
}

}  // namespace

ShowRenderer::ShowRenderer(const ShowSettings& settings)
    : settings_(settings),
      eyeWidth_(settings.view == View::Both ? settings.width / 2 : settings.width),
      eyeHeight_(settings.height) {
  // The images drawn here are square cube faces, whose side follows from the picture's height and
  // not its width. Each eye's half sphere is height x height, so the picture must be at least
  // twice as wide as high.
  if (settings.view == View::Vr180) {
    halfSphere_ = LayoutHalfSphere(settings.height, EyeTangentSpan());
    eyeWidth_ = eyeHeight_ = halfSphere_.faceSide;
  }
}

uint64_t ShowRenderer::DrawnPixels() const {
  // For Both this counts one eye's image: a 1920x1080 picture gives 960 * 1080.
  const uint64_t drawn = uint64_t(eyeWidth_) * eyeHeight_;
  return settings_.view == View::Vr180 ? 2 * drawn : drawn;
}

bool ShowRenderer::Create(std::string& error) {
  if (!show_.Device().CreateHeadless()) {
    error = "no Vulkan device could be opened (is a Vulkan driver such as lavapipe installed?)";
    return false;
  }
  CaptureEye eyes[2];
  if (settings_.view == View::Flat) {
    eyes[0] = FlatEye(settings_.head, settings_.flatFovDegrees, eyeWidth_, settings_.height);
    // A flat view has a single camera; the session has two eyes, so both get it, though Render
    // reads only the first.
    eyes[1] = eyes[0];
  } else {
    eyes[0] = HeadsetEye(0, settings_.head);
    eyes[1] = HeadsetEye(1, settings_.head);
  }
  auto session = std::make_unique<scene::OffscreenSession>(show_.Device(),
                                                           CaptureImages(settings_.program, eyeWidth_, eyeHeight_));
  // The show takes ownership in the next line; this plain pointer stays for access to the session
  // and is not deleted here.
  session_ = session.get();
  show_.TakeSession(std::move(session));
  // The cameras are set before the session makes its images.
  session_->eyes[0] = eyes[0];
  session_->eyes[1] = eyes[1];
  if (!session_->Create()) {
    error = "the eye images could not be made at " + std::to_string(eyeWidth_) + "x" + std::to_string(eyeHeight_);
    return false;
  }

  if (!show_.BuildScene(
          settings_.program == Program::Ovr ? geometry::SpherePrecision::Double : geometry::SpherePrecision::Single,
          eyeWidth_, eyeHeight_)) {
    // The programs carry on with whatever was made; a capture would then
    // quietly record a wrong picture, so it stops instead.
    error = "the scene could not be built completely on this device: it lacks the " + show_.Missing().Listed();
    return false;
  }
  // The blurs reach a share of the image, and a face spans more tangents than the headset's eye.
  // With an eye span of 2.2 the reach is 1 + 0.1 + 0.396 + 0.02 = 1.516, so the scale is 2.2 /
  // 3.032, about 0.73.
  if (settings_.view == View::Vr180) show_.PostChain().SetBlurScale(halfSphere_.blurScale);
  return true;
}

bool ShowRenderer::Render(float t, std::vector<uint8_t>& rgba, std::string& error) {
  if (!show_.SceneBuilt()) {
    error = "the renderer was not created";
    return false;
  }
  if (settings_.view == View::Vr180) return RenderHalfSpheres(t, rgba, error);
  scene::OffscreenSession& session = *session_;
  scene::FrameRenderer renderer(show_.Scene(), show_.PostChain());
  int eyes[2] = {0, 1};
  int eyeCount = 1;
  if (settings_.view == View::Both) {
    renderer.RenderFrame(session, t);
    eyeCount = 2;
  } else {
    // Flat and Left both use the first eye; only Right reads the second.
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
    // Checked before the copy, which would otherwise read past the end of a missing or short
    // image.
    if (image.size() != eyeBytes) {
      error = "the eye image could not be read back";
      return false;
    }
    for (uint32_t y = 0; y < settings_.height; ++y) {
      // At a width of 1920 for Both, an eye's row is 960 * 4 = 3840 bytes, so the second eye
      // starts at byte 3840 of each 7680-byte row.
      std::memcpy(&rgba[(size_t(y) * settings_.width) * 4 + k * eyeRow], &image[y * eyeRow], eyeRow);
    }
  }
  simhmd::MakeOpaque(rgba);
  return true;
}

bool ShowRenderer::RenderHalfSpheres(float t, std::vector<uint8_t>& rgba, std::string& error) {
  scene::OffscreenSession& session = *session_;
  scene::FrameRenderer renderer(show_.Scene(), show_.PostChain());
  // Evaluated once, so that all ten faces show the same moment and meet at their edges.
  const scene::ScriptValues values = scene::EvaluateScript(t);
  const size_t faceBytes = size_t(halfSphere_.faceSide) * halfSphere_.faceSide * 4;
  rgba.resize(size_t(settings_.width) * settings_.height * 4);
  for (int eye = 0; eye < 2; ++eye) {
    // Each face as a frame of its own, through the eye's first image.
    for (int face = 0; face < kHalfSphereFaces; ++face) {
      session.eyes[0] = HalfSphereFaceEye(eye, settings_.head, face, halfSphere_.reach);
      session.BeginFrame();
      renderer.RenderEye(session, 0, values, t);
      session.EndFrame();
      if (session.Committed(0).size() != faceBytes) {
        error = "the eye image could not be read back";
        return false;
      }
      // Copied because the next face is drawn through the same eye image, while composing needs
      // all five at once.
      faces_[face] = session.Committed(0);
    }
    // The second eye starts `height` pixels into each row, and the stride of a whole picture row
    // skips the other eye's half.
    ComposeHalfSphere(halfSphere_, faces_, &rgba[size_t(eye) * settings_.height * 4], size_t(settings_.width) * 4);
  }
  simhmd::MakeOpaque(rgba);
  return true;
}

}  // namespace showcapture

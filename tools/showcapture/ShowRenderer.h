// The show's picture at any music time, off screen: a headless device, the
// programs' scene set-up from a fresh generator state, and their frame code
// drawing into a capture session of the chosen program's shape. Same
// settings, same machine and driver: the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "programs/Show.h"
#include "scene/OffscreenSession.h"
#include "tools/showcapture/CaptureOptions.h"
#include "tools/showcapture/HalfSphere.h"

namespace showcapture {

struct ShowSettings {
  Program program = Program::Ovr;
  View view = View::Flat;
  uint32_t width = 960;  // the whole picture; each eye gets half for Both and Vr180
  uint32_t height = 540;
  HeadPose head;
  double flatFovDegrees = 90.0;
};

ShowSettings SettingsFrom(const CaptureOptions& options);

class ShowRenderer {
 public:
  explicit ShowRenderer(const ShowSettings& settings);
  ShowRenderer(const ShowRenderer&) = delete;
  ShowRenderer& operator=(const ShowRenderer&) = delete;

  // Device, eye images and scene, the scene drawn from a fresh start-up
  // sequence as the programs draw it.
  bool Create(std::string& error);
  // That sequence where the scene set-up left it: the song loading goes on
  // with it, as in the programs.
  platform::Random& SongRandom() { return show_.StartUpRandom(); }

  // The picture at music time t: Width() x Height() RGBA, top row first,
  // opaque (a headset shows no alpha). False when an eye could not be read.
  bool Render(float t, std::vector<uint8_t>& rgba, std::string& error);

  uint32_t Width() const { return settings_.width; }
  uint32_t Height() const { return settings_.height; }
  // The pixels of what the renderer draws: its eye image, or for vr180 a
  // face of the cube (and the five it keeps of each).
  uint64_t DrawnPixels() const;
  const HalfSphereLayout& HalfSphere() const { return halfSphere_; }

 private:
  ShowSettings settings_;
  bool RenderHalfSpheres(float t, std::vector<uint8_t>& rgba, std::string& error);

  HalfSphereLayout halfSphere_;  // for vr180
  uint32_t eyeWidth_ = 0;        // of the images drawn, and their height
  uint32_t eyeHeight_ = 0;
  std::vector<uint8_t> faces_[kHalfSphereFaces];  // one eye's, for vr180
  programs::Show show_;                           // no music plays here; the soundtrack is rendered apart
  scene::OffscreenSession* session_ = nullptr;    // the show's session
};

}  // namespace showcapture

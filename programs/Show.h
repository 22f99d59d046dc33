// The show's one owner: the mirror window's device, the headset session, the
// scene with its post chain, and the music, declared in the order the program
// makes them. The destructor tears them down in the show's one order, on
// every path: the fixed pipeline states released, the music stopped (so the
// audio thread is quiet), the post chain and the scene objects destroyed in
// the reverse order of their construction, the headset session shut down with
// its eye images, and the device last. A path that stopped before a part was
// made leaves it out. Used by the programs and by the capture tool, which
// plays no music.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "scene/Scene.h"
#include "device/RenderDevice.h"
#include "headset/HeadsetSession.h"
#include "platform/Random.h"
#include "render/MissingParts.h"
#include "render/PostChain.h"

namespace programs {

class Show {
 public:
  Show() = default;
  ~Show();
  Show(const Show&) = delete;
  Show& operator=(const Show&) = delete;

  // Made by its owner with Create or CreateHeadless, after the session is
  // taken where a runtime makes the GPU's device.
  device::RenderDevice& Device() { return device_; }

  // Takes the session, made on Device() before the device itself, since a
  // runtime that makes the GPU's device is reached first.
  headset::HeadsetSession& TakeSession(std::unique_ptr<headset::HeadsetSession> session);
  headset::HeadsetSession& Session() { return *session_; }

  // The start-up random sequence, as a fresh thread's: the scene set-up
  // draws from it, then the song loading goes on with it (StartMusic, or a
  // soundtrack rendered apart), so their order fixes the shapes and the noise.
  platform::Random& StartUpRandom() { return random_; }

  // The scene and its post chain for eye images of eyeWidth x eyeHeight, on
  // the created device, drawn from StartUpRandom(). False when either could
  // not be made completely; Missing() names what is lacking and the rest
  // stays.
  bool BuildScene(geometry::SpherePrecision spherePrecision, uint32_t eyeWidth, uint32_t eyeHeight);
  bool SceneBuilt() const { return post_.has_value(); }
  scene::Scene& Scene() { return *scene_; }
  render::PostChain& PostChain() { return *post_; }
  render::MissingParts Missing() const;

  // Starts the program's music (programs/ProgramMusic.h) on the output named
  // by the 16-byte guid, or the default output when null, the song loaded
  // from StartUpRandom() where the scene left it; the teardown stops it.
  void StartMusic(const uint8_t* deviceGuid, const uint8_t* song, uint32_t length);

 private:
  platform::Random random_;
  device::RenderDevice device_;
  std::unique_ptr<headset::HeadsetSession> session_;
  std::optional<scene::Scene> scene_;
  std::optional<render::PostChain> post_;
  bool musicStarted_ = false;
};

}  // namespace programs

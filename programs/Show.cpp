/*
 * Builds the show's parts and takes them down again. The destructor spells out the order instead
 * of leaving it to the members, because the music has to stop between two steps on the scene.
 */
#include "programs/Show.h"

#include <utility>

#include "programs/ProgramMusic.h"

namespace programs {

Show::~Show() {
  if (scene_) scene_->ReleaseFixedStates();
  if (musicStarted_) programs::StopMusic();
  post_.reset();
  scene_.reset();
  if (session_) session_->Shutdown();
  // The session was made on a reference to the device, so it goes before the device is destroyed.
  session_.reset();
  device_.Destroy();
}

headset::HeadsetSession& Show::TakeSession(std::unique_ptr<headset::HeadsetSession> session) {
  session_ = std::move(session);
  return *session_;
}

bool Show::BuildScene(geometry::SpherePrecision spherePrecision, uint32_t eyeWidth, uint32_t eyeHeight) {
  scene_.emplace(device_, spherePrecision);
  // A runtime that takes the eyes' depth gets it by a copy.
  bool made = scene_->Create(eyeWidth, eyeHeight, random_, session_ && session_->TakesEyeDepth());
  // Built on the scene's target, so the scene must be in place first.
  post_.emplace(device_, scene_->sceneTarget);
  // Create stands left of && so that it runs even when the scene came out incomplete.
  made = post_->Create(eyeWidth, eyeHeight) && made;
  return made;
}

render::MissingParts Show::Missing() const {
  render::MissingParts missing;
  if (scene_) missing.Add(scene_->Missing());
  if (post_) missing.Add(post_->Missing());
  return missing;
}

void Show::StartMusic(const uint8_t* deviceGuid, const uint8_t* song, uint32_t length) {
  if (deviceGuid)
    programs::StartMusic(deviceGuid, song, length, &random_);
  else
    programs::StartMusic(song, length, &random_);
  // Tells the destructor that there is music to stop.
  musicStarted_ = true;
}

}  // namespace programs

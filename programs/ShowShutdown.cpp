/*
 * Takes a show apart in dependency order, skipping an absent scene or an empty callback, and
 * leaves both optionals empty.
 */
#include "programs/ShowShutdown.h"

#include "device/RenderDevice.h"

namespace programs {

void ShutDownShow(std::optional<scene::Scene>& scene, std::optional<render::PostChain>& post,
                  const std::function<void()>& stopMusic, const std::function<void()>& shutDownSession,
                  device::RenderDevice& device) {
  if (scene) scene->ReleaseFixedStates();
  if (stopMusic) stopMusic();
  post.reset();
  scene.reset();
  if (shutDownSession) shutDownSession();
  device.Destroy();
}

}  // namespace programs

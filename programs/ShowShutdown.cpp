#include "programs/ShowShutdown.h"

#include "device/RenderDevice.h"

namespace programs {

void ShutDownShow(std::optional<scene::Scene>& scene, const std::function<void()>& stopMusic,
                  const std::function<void()>& shutDownSession, device::RenderDevice& device) {
  if (scene) scene->ReleaseFixedStates();
  if (stopMusic) stopMusic();
  scene.reset();
  if (shutDownSession) shutDownSession();
  device.Destroy();
}

}  // namespace programs

#include "programs/ShowShutdown.h"

#include "device/RenderDevice.h"

void ShutDownShow(std::optional<Scene>& scene, const std::function<void()>& stopMusic,
                  const std::function<void()>& shutDownSession, RenderDevice& device) {
  if (scene) scene->ReleaseFixedStates();
  if (stopMusic) stopMusic();
  scene.reset();
  if (shutDownSession) shutDownSession();
  device.Destroy();
}

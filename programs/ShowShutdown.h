// The show's teardown in its one order, used by the programs on every path
// and by the capture tool: the fixed pipeline states, then the music (so the
// audio thread is quiet), then the post chain and the scene objects in the
// reverse order of their construction, then the headset session with its eye images, and the
// device last. A path that never made a part passes it empty.
#pragma once

#include <functional>
#include <optional>

#include "scene/Scene.h"
#include "render/PostChain.h"

namespace device {
class RenderDevice;
}

namespace programs {

void ShutDownShow(std::optional<scene::Scene>& scene, std::optional<render::PostChain>& post,
                  const std::function<void()>& stopMusic, const std::function<void()>& shutDownSession,
                  device::RenderDevice& device);

}  // namespace programs

// A colour target someone else owns, handed to whoever draws into it whole: a
// headset session's eye image for the post-processing chain, a test's image.
// The one who draws binds it as the single render target, with no depth
// buffer, a viewport over its width x height and depth range 0 to 1, so no
// target travels from one call to the next as the context's state.
#pragma once

#include <cstdint>

#include "gpu/Gpu.h"

namespace render {

struct DrawTarget {
  gpu::RenderTargetView* view = nullptr;  // none: the draw lands nowhere
  uint32_t width = 0;
  uint32_t height = 0;
};

}  // namespace render

// Bytes per texel of the formats the renderer uploads from CPU memory.
#pragma once

#include <cstdint>

#include "gpu/Gpu.h"

namespace render {

// 4 for R32_FLOAT; any other format is reported and gives 0.
uint32_t FormatSize(gpu::Format format);

}  // namespace render

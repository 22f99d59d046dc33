// Vertex layouts shared by the meshes, and the two per-instance elements an
// InstanceBuffer appends. Mesh elements read slot 0 per vertex; instance
// elements read slot 1 once per instance.
#pragma once

#include "gpu/Gpu.h"

namespace render {

extern const gpu::InputElementDesc kPositionNormalElements[2];
extern const gpu::InputElementDesc kPositionNormalTexcoordElements[3];
extern const gpu::InputElementDesc kPositionTexcoordElements[2];
// TEXCOORD0 = instance position, TEXCOORD1 = instance rotation.
extern const gpu::InputElementDesc kInstanceElements[2];

}  // namespace render

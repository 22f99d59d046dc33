#include "scene/VoxelMesh.h"

#include "platform/Random.h"
#include "render/InputElements.h"

namespace scene {

uint32_t VoxelMesh::GetInputElements(const gpu::InputElementDesc** elements) {
  *elements = render::kPositionNormalElements;
  return 2;
}

const void* VoxelMesh::GetVertexData() { return vertices.empty() ? nullptr : vertices.data(); }

uint32_t VoxelMesh::GetVertexStride() { return sizeof(geometry::VoxelVertex); }

uint32_t VoxelMesh::GetVertexCount() { return static_cast<uint32_t>(vertices.size()); }

gpu::PrimitiveTopology VoxelMesh::GetTopology() { return gpu::kTopologyTriangleList; }

void VoxelMesh::Generate(uint32_t seed) {
  platform::Srand(seed);
  grid.Clear();
  Fill(seed);
  vertices = geometry::BuildVoxelSurface(grid);
}

void VoxelSlabMesh::Fill(uint32_t) { geometry::FillSlab(grid); }

void VoxelWalkMesh::Fill(uint32_t) { geometry::FillWalk(grid); }

}  // namespace scene

#include "scene/VoxelMesh.h"

#include "platform/Random.h"
#include "render/InputElements.h"

namespace scene {

uint32_t VoxelMesh::GetInputElements(const gpu::InputElementDesc** elements) {
  *elements = render::kPositionNormalElements;
  return 2;
}

const void* VoxelMesh::GetVertexData() { return vertices_.empty() ? nullptr : vertices_.data(); }

uint32_t VoxelMesh::GetVertexStride() { return sizeof(geometry::VoxelVertex); }

uint32_t VoxelMesh::GetVertexCount() { return static_cast<uint32_t>(vertices_.size()); }

gpu::PrimitiveTopology VoxelMesh::GetTopology() { return gpu::kTopologyTriangleList; }

void VoxelMesh::Generate(uint32_t seed) {
  platform::Srand(seed);
  grid_.Clear();
  Fill(seed);
  vertices_ = geometry::BuildVoxelSurface(grid_);
}

void VoxelSlabMesh::Fill(uint32_t) { geometry::FillSlab(grid_); }

void VoxelWalkMesh::Fill(uint32_t) { geometry::FillWalk(grid_); }

}  // namespace scene

/*
 * Hands the surface built by Generate to the mesh base class through its getters, so Generate must
 * run before buffers are created.
 */
#include "scene/VoxelMesh.h"

#include "render/InputElements.h"

namespace scene {

uint32_t VoxelMesh::GetInputElements(const gpu::InputElementDesc** elements) {
  *elements = render::kPositionNormalElements;
  return 2;
}

// An empty mesh is reported as null with a count of 0.
const void* VoxelMesh::GetVertexData() { return vertices_.empty() ? nullptr : vertices_.data(); }

uint32_t VoxelMesh::GetVertexStride() { return sizeof(geometry::VoxelVertex); }

uint32_t VoxelMesh::GetVertexCount() { return static_cast<uint32_t>(vertices_.size()); }

gpu::PrimitiveTopology VoxelMesh::GetTopology() { return gpu::kTopologyTriangleList; }

void VoxelMesh::Generate(platform::Random& random, uint32_t seed) {
  random.Seed(seed);
  // Clearing first keeps cells of an earlier Generate out of the new surface.
  grid_.Clear();
  Fill(random);
  vertices_ = geometry::BuildVoxelSurface(grid_);
}

void VoxelSlabMesh::Fill(platform::Random& random) { geometry::FillSlab(grid_, random); }

void VoxelWalkMesh::Fill(platform::Random& random) { geometry::FillWalk(grid_, random); }

}  // namespace scene

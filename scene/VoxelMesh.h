// The voxel meshes as drawables: a 15 x 15 x 15 grid filled from the calling
// thread's random sequence and turned into a position-normal triangle list
// (geometry/VoxelSurface.h). Two fills: a floor tile and a rock.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/VoxelGrid.h"
#include "geometry/VoxelSurface.h"
#include "render/Mesh.h"

namespace scene {

class VoxelMesh : public render::Mesh {
 public:
  using Mesh::Mesh;

  uint32_t GetInputElements(const gpu::InputElementDesc** elements) override;
  const void* GetVertexData() override;
  uint32_t GetVertexStride() override;
  uint32_t GetVertexCount() override;
  gpu::PrimitiveTopology GetTopology() override;
  // Occupies cells of the cleared grid from `random`, which Generate has
  // just reseeded.
  virtual void Fill(platform::Random& random) = 0;

  // Reseeds `random` with `seed`, clears the grid, fills it and builds the
  // surface; `random` goes on from there for whatever follows. CreateBuffers
  // follows. An empty grid gives no vertices, and CreateBuffers then fails
  // and nothing is drawn.
  void Generate(platform::Random& random, uint32_t seed);

  const geometry::VoxelGrid& GetGrid() const { return grid_; }
  const std::vector<geometry::VoxelVertex>& GetVertices() const { return vertices_; }

 protected:
  geometry::VoxelGrid grid_;

 private:
  std::vector<geometry::VoxelVertex> vertices_;
};

// The floor tile: a 13 x 13 slab one cell thick with a few bumps on top,
// spanning -6.5 to 6.5 so tiles 13 units apart meet edge to edge.
class VoxelSlabMesh final : public VoxelMesh {
 public:
  using VoxelMesh::VoxelMesh;
  void Fill(platform::Random& random) override;
};

// A rock: a clump from three random walks out of the centre.
class VoxelWalkMesh final : public VoxelMesh {
 public:
  using VoxelMesh::VoxelMesh;
  void Fill(platform::Random& random) override;
};

}  // namespace scene

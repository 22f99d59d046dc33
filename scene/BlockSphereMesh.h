// The block sphere as a drawable: a position-normal-texcoord triangle list
// from geometry/BlockSphere.h. The precision of its angle arithmetic is
// chosen at construction, since the two programs differ there.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/BlockSphere.h"
#include "render/Mesh.h"

namespace scene {

class BlockSphereMesh final : public render::Mesh {
 public:
  BlockSphereMesh(render::GpuSource& device, render::VertexShader& vertexShader,
                  geometry::SpherePrecision precision = geometry::SpherePrecision::Double);

  uint32_t GetInputElements(const gpu::InputElementDesc** elements) override;
  const void* GetVertexData() override;
  uint32_t GetVertexStride() override;
  uint32_t GetVertexCount() override;
  gpu::PrimitiveTopology GetTopology() override;

  // `bands` latitude bands of 2 x `bands` blocks; one random draw per block
  // from `random`. CreateBuffers follows.
  void Generate(platform::Random& random, uint32_t bands, float outerRadius, float jitter, float thickness);

  const std::vector<geometry::SphereVertex>& GetVertices() const { return vertices_; }

 private:
  geometry::SpherePrecision precision_;
  std::vector<geometry::SphereVertex> vertices_;
};

}  // namespace scene

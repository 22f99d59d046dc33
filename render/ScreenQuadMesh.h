// Four vertices at clip depth 0.5 covering the whole target as a triangle
// strip; the backdrop places it in the world with a matrix, the final pass
// draws it as it is.
#pragma once

#include "render/Mesh.h"

namespace render {

struct QuadVertex {
  float position[3];
  float texCoord[2];
};

class ScreenQuadMesh final : public Mesh {
 public:
  using Mesh::Mesh;

  uint32_t GetInputElements(const gpu::InputElementDesc** elements) override;
  const void* GetVertexData() override;
  uint32_t GetVertexStride() override;
  uint32_t GetVertexCount() override;
  gpu::PrimitiveTopology GetTopology() override;
};

}  // namespace render

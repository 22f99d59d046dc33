/*
 * Supplies the base mesh with a fixed four-corner quad and its layout. The count, stride, topology
 * and input elements describe the same array and must change together.
 */
#include "render/ScreenQuadMesh.h"

#include "render/InputElements.h"

namespace render {

namespace {
// As a strip, vertices 0, 1, 2 and then 1, 2, 3 form the two triangles, so reordering them would
// break the quad.
const QuadVertex kQuadVertices[4] = {
    {{-1.0f, -1.0f, 0.5f}, {0.0f, 0.0f}},
    {{-1.0f, 1.0f, 0.5f}, {0.0f, 1.0f}},
    {{1.0f, -1.0f, 0.5f}, {1.0f, 0.0f}},
    {{1.0f, 1.0f, 0.5f}, {1.0f, 1.0f}},
};
// Five floats of four bytes, without padding.
static_assert(sizeof(QuadVertex) == 20);
}  // namespace

uint32_t ScreenQuadMesh::GetInputElements(const gpu::InputElementDesc** elements) {
  *elements = kPositionTexcoordElements;
  return 2;
}
const void* ScreenQuadMesh::GetVertexData() { return kQuadVertices; }
uint32_t ScreenQuadMesh::GetVertexStride() { return sizeof(QuadVertex); }
uint32_t ScreenQuadMesh::GetVertexCount() { return 4; }
gpu::PrimitiveTopology ScreenQuadMesh::GetTopology() { return gpu::kTopologyTriangleStrip; }

}  // namespace render

/*
 * Builds the block sphere's vertices on the CPU and offers them to the Mesh base through the
 * virtual getters. Generate fills one vector, from which both the data pointer and the count are
 * read, so it has to run before the buffers are created.
 */
#include "scene/BlockSphereMesh.h"

#include "render/InputElements.h"

namespace scene {

BlockSphereMesh::BlockSphereMesh(render::GpuSource& device, render::VertexShader& vertexShader,
                                 geometry::SpherePrecision precision)
    : Mesh(device, vertexShader), precision_(precision) {}

uint32_t BlockSphereMesh::GetInputElements(const gpu::InputElementDesc** elements) {
  *elements = render::kPositionNormalTexcoordElements;
  // Has to match the number of elements in the array above: position, normal and texcoord.
  return 3;
}

// data() of an empty vector need not be null, so the empty case is made explicit.
const void* BlockSphereMesh::GetVertexData() { return vertices_.empty() ? nullptr : vertices_.data(); }

uint32_t BlockSphereMesh::GetVertexStride() { return sizeof(geometry::SphereVertex); }

uint32_t BlockSphereMesh::GetVertexCount() { return static_cast<uint32_t>(vertices_.size()); }

gpu::PrimitiveTopology BlockSphereMesh::GetTopology() { return gpu::kTopologyTriangleList; }

void BlockSphereMesh::Generate(platform::Random& random, uint32_t bands, float outerRadius, float jitter,
                               float thickness) {
  geometry::BlockSphereDesc desc;
  desc.bands = bands;
  desc.outerRadius = outerRadius;
  desc.jitter = jitter;
  desc.thickness = thickness;
  desc.precision = precision_;
  // Replaces the earlier vertices, so a pointer from GetVertexData must not be kept across this
  // call.
  vertices_ = geometry::BuildBlockSphere(desc, random);
}

}  // namespace scene

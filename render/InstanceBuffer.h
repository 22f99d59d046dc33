// Draws one mesh many times, each with the position and rotation of its
// InstanceData record, read from a second vertex stream that advances once
// per instance. Its own input layout pairs the mesh's elements with the two
// per-instance ones.
//
// A draw may be limited to the instances that can reach a frustum: each
// record's bounding sphere (its position, the mesh's enclosing radius) is
// tested, the survivors keep their order, so depth ties between instances
// resolve as in the full draw, and are written into memory of their own for
// this draw only, so the next eye's survivors never overwrite records a
// submitted draw still reads.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/Gpu.h"
#include "render/GpuSource.h"
#include "render/InstanceData.h"
#include "render/Mesh.h"

namespace geometry {
struct Frustum;
}

namespace render {

class InstanceBuffer {
 public:
  explicit InstanceBuffer(GpuSource& device);
  InstanceBuffer(const InstanceBuffer&) = delete;
  InstanceBuffer& operator=(const InstanceBuffer&) = delete;
  ~InstanceBuffer();

  // Copies `count` records; the caller's array may be reused afterwards.
  bool Create(const InstanceData* records, uint32_t count);
  // Builds the layout from the mesh's elements plus the instance elements,
  // against the mesh's vertex stage. Attach and Create may come in any order.
  bool Attach(Mesh& mesh);
  // One instanced draw of the mesh in `form`: of every record, or with a
  // frustum only of those whose bounding sphere is not wholly outside one of
  // its planes. Nothing until a mesh is attached. Gives the instances drawn.
  uint32_t Draw(VertexForm form = VertexForm::Expanded, const geometry::Frustum* cullTo = nullptr);

  uint32_t GetInstanceCount() const { return instanceCount_; }
  gpu::InputLayout* GetInputLayout() { return inputLayout_; }

 private:
  uint32_t WriteVisible(const geometry::Frustum& frustum);

  GpuSource& device_;
  Mesh* mesh_ = nullptr;
  double boundingRadius_ = 0.0;
  gpu::InputLayout* inputLayout_ = nullptr;
  gpu::Buffer* instanceBuffer_ = nullptr;
  gpu::Buffer* visibleBuffer_ = nullptr;  // rewritten for every culled draw
  std::vector<InstanceData> records_;
  uint32_t instanceCount_ = 0;
};

}  // namespace render

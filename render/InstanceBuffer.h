// Draws one mesh many times, each with the position and rotation of its
// InstanceData record, read from a second vertex stream that advances once
// per instance. Its own input layout pairs the mesh's elements with the two
// per-instance ones.
#pragma once

#include <cstdint>

#include "platform/gpu/Gpu.h"
#include "render/InstanceData.h"

class Mesh;
class RenderDevice;

class InstanceBuffer {
 public:
  explicit InstanceBuffer(RenderDevice& device);
  InstanceBuffer(const InstanceBuffer&) = delete;
  InstanceBuffer& operator=(const InstanceBuffer&) = delete;
  ~InstanceBuffer();

  // Copies `count` records; the caller's array may be reused afterwards.
  bool Create(const InstanceData* records, uint32_t count);
  // Builds the layout from the mesh's elements plus the instance elements,
  // against the mesh's vertex stage. Attach and Create may come in any order.
  bool Attach(Mesh& mesh);
  // One instanced draw of every record; nothing until a mesh is attached.
  void Draw();

  uint32_t GetInstanceCount() const { return instanceCount; }
  gpu::InputLayout* GetInputLayout() { return inputLayout; }

 private:
  RenderDevice& device;
  Mesh* mesh = nullptr;
  gpu::InputLayout* inputLayout = nullptr;
  gpu::Buffer* instanceBuffer = nullptr;
  uint32_t instanceCount = 0;
};

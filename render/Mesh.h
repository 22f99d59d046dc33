// Base of every drawable. A concrete mesh only describes its vertices
// (elements, data, stride, count, topology); the base makes the vertex
// buffer and the input layout, binds them and draws, always non-indexed.
// The input layout is checked against the vertex stage the mesh is built
// with, so a mesh belongs to one program.
#pragma once

#include <cstdint>

#include "platform/gpu/Gpu.h"

class RenderDevice;
class VertexShader;

class Mesh {
 public:
  Mesh(RenderDevice& device, VertexShader& vertexShader);
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  virtual ~Mesh();

  // Element count; *elements receives a static array.
  virtual uint32_t GetInputElements(const gpu::InputElementDesc** elements) = 0;
  virtual const void* GetVertexData() = 0;
  virtual uint32_t GetVertexStride() = 0;
  virtual uint32_t GetVertexCount() = 0;
  virtual const void* GetIndexData();
  virtual uint32_t GetTriangleCount();
  virtual bool UsesWideIndices();
  virtual gpu::PrimitiveTopology GetTopology() = 0;

  // Vertex buffer, index buffer when the mesh reports triangles, then the
  // input layout. False when the vertex buffer or the layout fails; a mesh
  // drawn only through an InstanceBuffer fails the layout by design and
  // still has the vertex buffer the instanced draw needs.
  bool CreateBuffers();
  void Bind();
  void Draw();

  gpu::Buffer* GetVertexBuffer() { return vertexBuffer; }
  gpu::InputLayout* GetInputLayout() { return inputLayout; }
  VertexShader& GetVertexShader() { return vertexShader; }

 protected:
  RenderDevice& device;
  VertexShader& vertexShader;

 private:
  void ReleaseBuffers();

  gpu::Buffer* vertexBuffer = nullptr;
  gpu::Buffer* indexBuffer = nullptr;
  gpu::InputLayout* inputLayout = nullptr;
};

// Base of every drawable. A concrete mesh only describes its vertices
// (elements, data, stride, count, topology); the base makes the vertex
// buffer and the input layout, binds them and draws. On request it also
// keeps an indexed form of the same triangles (geometry/IndexedVertices.h:
// sharing of bitwise-equal vertices), which draws the same pixels with fewer
// vertex-stage runs. The input layout is checked against the vertex stage
// the mesh is built with, so a mesh belongs to one program.
#pragma once

#include <cstdint>

#include "gpu/Gpu.h"
#include "render/GpuSource.h"

namespace render {

// The vertex array as described, or its distinct vertices and an index list.
enum class VertexForm { Expanded, Indexed };

class VertexShader;

class Mesh {
 public:
  Mesh(GpuSource& device, VertexShader& vertexShader);
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  virtual ~Mesh();

  // Element count; *elements receives a static array.
  virtual uint32_t GetInputElements(const gpu::InputElementDesc** elements) = 0;
  virtual const void* GetVertexData() = 0;
  virtual uint32_t GetVertexStride() = 0;
  virtual uint32_t GetVertexCount() = 0;
  virtual gpu::PrimitiveTopology GetTopology() = 0;

  // Vertex buffer, then the input layout. False when the vertex buffer or
  // the layout fails. Drops an indexed form made before.
  bool CreateBuffers();
  // The vertex buffer alone, for a mesh drawn only through an InstanceBuffer:
  // its own layout could not pair with an instancing vertex stage, and the
  // instance buffer makes the one the draw uses.
  bool CreateVertexBuffer();
  // The distinct vertices and the index list, from the vertex array as it is
  // now; set-up work, once. False when a buffer fails: the indexed form then
  // draws nothing.
  bool CreateIndexedForm();
  void Bind(VertexForm form = VertexForm::Expanded);
  void Draw(VertexForm form = VertexForm::Expanded);

  gpu::Buffer* GetVertexBuffer(VertexForm form = VertexForm::Expanded) {
    return form == VertexForm::Expanded ? vertexBuffer_ : distinctVertexBuffer_;
  }
  gpu::Buffer* GetIndexBuffer() { return indexBuffer_; }
  // Vertices one instance sends through the vertex stage in either form.
  uint32_t GetVertexRuns(VertexForm form) {
    return form == VertexForm::Expanded ? GetVertexCount() : distinctVertexCount_;
  }
  gpu::InputLayout* GetInputLayout() { return inputLayout_; }
  VertexShader& GetVertexShader() { return vertexShader_; }
  // The farthest vertex from the mesh's origin: a bound that holds however
  // an instance turns the mesh.
  double GetEnclosingRadius();

 protected:
  GpuSource& device_;
  VertexShader& vertexShader_;

 private:
  void ReleaseBuffers();

  gpu::Buffer* vertexBuffer_ = nullptr;
  gpu::Buffer* distinctVertexBuffer_ = nullptr;
  gpu::Buffer* indexBuffer_ = nullptr;
  uint32_t distinctVertexCount_ = 0;
  gpu::InputLayout* inputLayout_ = nullptr;
};

}  // namespace render

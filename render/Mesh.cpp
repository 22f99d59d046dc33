/*
 * Turns a concrete mesh's description into buffers and an input layout, and draws it in either
 * form. CreateIndexedForm must follow CreateBuffers or CreateVertexBuffer, since both drop an
 * indexed form made earlier. Bind comes before Draw and with the same form, because Draw sets no
 * state of its own. The virtual getters are asked again at draw time, so the vertex count must
 * still be the one the buffers were made with.
 */
#include "render/Mesh.h"

#include <cstring>

#include "geometry/Frustum.h"
#include "geometry/IndexedVertices.h"
#include "gpu/ReleaseIfPresent.h"
#include "render/DebugReport.h"
#include "render/GpuSource.h"
#include "render/VertexShader.h"

namespace render {

namespace {

bool CreateImmutableBuffer(gpu::Device* device, const void* data, size_t bytes, uint32_t bindFlags, gpu::Buffer** out) {
  // A buffer cannot be empty, and a size above 32 bits would be cut short by the cast below.
  if (bytes == 0 || bytes > UINT32_MAX) return false;
  gpu::BufferDesc desc;
  desc.ByteWidth = static_cast<uint32_t>(bytes);
  desc.Usage = gpu::Usage::Default;
  desc.BindFlags = bindFlags;
  gpu::SubresourceData initial;
  initial.pSysMem = data;
  return gpu::Succeeded(device->CreateBuffer(&desc, &initial, out));
}

}  // namespace

Mesh::Mesh(GpuSource& device, VertexShader& vertexShader) : device_(device), vertexShader_(vertexShader) {}

Mesh::~Mesh() { ReleaseBuffers(); }

void Mesh::ReleaseBuffers() {
  ReleaseIfPresent(indexBuffer_);
  ReleaseIfPresent(distinctVertexBuffer_);
  distinctVertexCount_ = 0;
  ReleaseIfPresent(vertexBuffer_);
  ReleaseIfPresent(inputLayout_);
}

bool Mesh::CreateVertexBuffer() {
  ReleaseBuffers();
  // The count is widened before the multiplication, so with a 64-bit size_t an oversized product
  // reaches the range check instead of wrapping.
  return CreateImmutableBuffer(device_.GetDevice(), GetVertexData(),
                               static_cast<size_t>(GetVertexCount()) * GetVertexStride(), gpu::kBindVertexBuffer,
                               &vertexBuffer_);
}

bool Mesh::CreateBuffers() {
  if (!CreateVertexBuffer()) return false;
  gpu::Device* gpuDevice = device_.GetDevice();

  const gpu::InputElementDesc* elements = nullptr;
  uint32_t count = GetInputElements(&elements);
  // A zero count is only reported; the layout call below still decides the result.
  DebugReport(count != 0, "Invalid element count!");

  gpu::Blob* code = vertexShader_.GetCode();
  // A vertex stage that failed to compile has no signature to check against.
  if (!code) return false;
  return gpu::Succeeded(
      gpuDevice->CreateInputLayout(elements, count, code->GetBufferPointer(), code->GetBufferSize(), &inputLayout_));
}

bool Mesh::CreateIndexedForm() {
  ReleaseIfPresent(indexBuffer_);
  ReleaseIfPresent(distinctVertexBuffer_);
  distinctVertexCount_ = 0;
  const geometry::IndexedVertices indexed =
      geometry::IndexVertices(GetVertexData(), GetVertexStride(), GetVertexCount());
  gpu::Device* gpuDevice = device_.GetDevice();
  if (!CreateImmutableBuffer(gpuDevice, indexed.vertices.data(), indexed.vertices.size(), gpu::kBindVertexBuffer,
                             &distinctVertexBuffer_) ||
      !CreateImmutableBuffer(gpuDevice, indexed.indices.data(), indexed.indices.size() * sizeof(uint32_t),
                             gpu::kBindIndexBuffer, &indexBuffer_)) {
    // The form needs both buffers, so a vertex buffer whose index buffer failed is dropped again.
    ReleaseIfPresent(distinctVertexBuffer_);
    return false;
  }
  // Set last, so the count stays 0 unless both buffers were made.
  distinctVertexCount_ = indexed.VertexCount();
  return true;
}

double Mesh::GetEnclosingRadius() {
  // Every layout here starts with the float3 position.
  const gpu::InputElementDesc* elements = nullptr;
  if (GetInputElements(&elements) == 0 || std::strcmp(elements[0].SemanticName, "POSITION") != 0) return 0.0;
  const uint32_t stride = GetVertexStride();
  if (stride % sizeof(float) != 0 || stride < 3 * sizeof(float)) return 0.0;
  // The stride is passed in floats: a 32-byte vertex gives 8, with the position in the first
  // three.
  return geometry::EnclosingRadius(static_cast<const float*>(GetVertexData()), stride / sizeof(float),
                                   GetVertexCount());
}

void Mesh::Bind(VertexForm form) {
  gpu::DeviceContext* context = device_.GetContext();
  context->IASetInputLayout(inputLayout_);
  gpu::Buffer* buffer = GetVertexBuffer(form);
  uint32_t stride = GetVertexStride();
  uint32_t offset = 0;
  context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
  // Null for the expanded form unbinds an index buffer left by an earlier indexed draw.
  context->IASetIndexBuffer(form == VertexForm::Indexed ? indexBuffer_ : nullptr, gpu::kFormatR32Uint, 0);
  context->IASetPrimitiveTopology(GetTopology());
}

void Mesh::Draw(VertexForm form) {
  // Both forms pass the expanded count: two triangles sharing an edge may have 4 distinct
  // vertices, but still 6 indices.
  if (form == VertexForm::Indexed)
    device_.GetContext()->DrawIndexed(GetVertexCount(), 0, 0);
  else
    device_.GetContext()->Draw(GetVertexCount(), 0);
}

}  // namespace render

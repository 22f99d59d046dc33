#include "render/Mesh.h"

#include "device/RenderDevice.h"
#include "render/DebugReport.h"
#include "render/Release.h"
#include "render/VertexShader.h"

Mesh::Mesh(RenderDevice& device, VertexShader& vertexShader) : device(device), vertexShader(vertexShader) {}

Mesh::~Mesh() { ReleaseBuffers(); }

void Mesh::ReleaseBuffers() {
  ReleaseIfPresent(indexBuffer);
  ReleaseIfPresent(vertexBuffer);
  ReleaseIfPresent(inputLayout);
}

const void* Mesh::GetIndexData() { return nullptr; }
uint32_t Mesh::GetTriangleCount() { return 0; }
bool Mesh::UsesWideIndices() { return true; }

bool Mesh::CreateBuffers() {
  ReleaseBuffers();
  gpu::Device* gpuDevice = device.GetDevice();

  gpu::BufferDesc vertices;
  vertices.ByteWidth = GetVertexCount() * GetVertexStride();
  vertices.Usage = gpu::Usage::Default;
  vertices.BindFlags = gpu::kBindVertexBuffer;
  gpu::SubresourceData vertexData;
  vertexData.pSysMem = GetVertexData();
  if (!gpu::Succeeded(gpuDevice->CreateBuffer(&vertices, &vertexData, &vertexBuffer))) return false;

  if (uint32_t triangles = GetTriangleCount()) {
    gpu::BufferDesc indices = vertices;
    indices.ByteWidth = triangles * (UsesWideIndices() ? 4 : 2) * 3;
    indices.BindFlags = gpu::kBindIndexBuffer;
    gpu::SubresourceData indexData;
    indexData.pSysMem = GetIndexData();
    gpuDevice->CreateBuffer(&indices, &indexData, &indexBuffer);
  }

  const gpu::InputElementDesc* elements = nullptr;
  uint32_t count = GetInputElements(&elements);
  DebugReport(count != 0, "Invalid element count!");

  gpu::Blob* code = vertexShader.GetCode();
  // A vertex stage that failed to compile has no signature to check against.
  if (!code) return false;
  return gpu::Succeeded(
      gpuDevice->CreateInputLayout(elements, count, code->GetBufferPointer(), code->GetBufferSize(), &inputLayout));
}

void Mesh::Bind() {
  gpu::DeviceContext* context = device.GetContext();
  context->IASetInputLayout(inputLayout);
  uint32_t stride = GetVertexStride();
  uint32_t offset = 0;
  context->IASetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
  if (indexBuffer)
    context->IASetIndexBuffer(indexBuffer, UsesWideIndices() ? gpu::kFormatR32Uint : gpu::kFormatR16Uint, 0);
  context->IASetPrimitiveTopology(GetTopology());
}

void Mesh::Draw() { device.GetContext()->Draw(GetVertexCount(), 0); }

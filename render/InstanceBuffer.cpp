#include "render/InstanceBuffer.h"

#include <vector>

#include "device/RenderDevice.h"
#include "render/InputElements.h"
#include "render/Mesh.h"
#include "render/Release.h"
#include "render/VertexShader.h"

InstanceBuffer::InstanceBuffer(RenderDevice& device) : device(device) {}

InstanceBuffer::~InstanceBuffer() {
  ReleaseIfPresent(inputLayout);
  ReleaseIfPresent(instanceBuffer);
}

bool InstanceBuffer::Create(const InstanceData* records, uint32_t count) {
  ReleaseIfPresent(instanceBuffer);
  instanceCount = 0;
  // A byte size that wraps would make a buffer smaller than the draw reads.
  if (count > UINT32_MAX / sizeof(InstanceData)) return false;
  gpu::BufferDesc desc;
  desc.ByteWidth = count * static_cast<uint32_t>(sizeof(InstanceData));
  desc.Usage = gpu::Usage::Default;
  desc.BindFlags = gpu::kBindVertexBuffer;
  gpu::SubresourceData data;
  data.pSysMem = records;
  if (!gpu::Succeeded(device.GetDevice()->CreateBuffer(&desc, &data, &instanceBuffer))) return false;
  instanceCount = count;
  return true;
}

bool InstanceBuffer::Attach(Mesh& mesh) {
  ReleaseIfPresent(inputLayout);
  this->mesh = &mesh;
  const gpu::InputElementDesc* meshElements = nullptr;
  uint32_t count = mesh.GetInputElements(&meshElements);
  std::vector<gpu::InputElementDesc> elements(meshElements, meshElements + count);
  elements.insert(elements.end(), std::begin(kInstanceElements), std::end(kInstanceElements));
  gpu::Blob* code = mesh.GetVertexShader().GetCode();
  if (!code) return false;
  return gpu::Succeeded(device.GetDevice()->CreateInputLayout(
      elements.data(), static_cast<uint32_t>(elements.size()), code->GetBufferPointer(), code->GetBufferSize(),
      &inputLayout));
}

void InstanceBuffer::Draw() {
  if (!mesh) return;
  gpu::DeviceContext* context = device.GetContext();
  context->IASetInputLayout(inputLayout);
  gpu::Buffer* buffers[2] = {mesh->GetVertexBuffer(), instanceBuffer};
  uint32_t strides[2] = {mesh->GetVertexStride(), static_cast<uint32_t>(sizeof(InstanceData))};
  uint32_t offsets[2] = {0, 0};
  context->IASetVertexBuffers(0, 2, buffers, strides, offsets);
  context->IASetPrimitiveTopology(mesh->GetTopology());
  context->DrawInstanced(mesh->GetVertexCount(), instanceCount, 0, 0);
}

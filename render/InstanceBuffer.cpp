#include "render/InstanceBuffer.h"

#include <cstring>

#include "geometry/Frustum.h"
#include "gpu/ReleaseIfPresent.h"
#include "render/GpuSource.h"
#include "render/InputElements.h"
#include "render/VertexShader.h"

namespace render {

namespace {

// World units beyond the bounding sphere before an instance counts as out of
// view. The vertex stage turns and projects in single precision, some
// hundred units from the origin: its rounding stays below a thousandth of a
// unit, so this margin leaves every instance that could touch a pixel.
constexpr double kCullMargin = 1.0;

}  // namespace

InstanceBuffer::InstanceBuffer(GpuSource& device) : device(device) {}

InstanceBuffer::~InstanceBuffer() {
  ReleaseIfPresent(inputLayout);
  ReleaseIfPresent(visibleBuffer);
  ReleaseIfPresent(instanceBuffer);
}

bool InstanceBuffer::Create(const InstanceData* source, uint32_t count) {
  ReleaseIfPresent(visibleBuffer);
  ReleaseIfPresent(instanceBuffer);
  instanceCount = 0;
  records.clear();
  // A byte size that wraps would make a buffer smaller than the draw reads.
  if (count > UINT32_MAX / sizeof(InstanceData)) return false;
  gpu::BufferDesc desc;
  desc.ByteWidth = count * static_cast<uint32_t>(sizeof(InstanceData));
  desc.Usage = gpu::Usage::Default;
  desc.BindFlags = gpu::kBindVertexBuffer;
  gpu::SubresourceData data;
  data.pSysMem = source;
  if (!gpu::Succeeded(device.GetDevice()->CreateBuffer(&desc, &data, &instanceBuffer))) return false;

  desc.Usage = gpu::Usage::Dynamic;
  desc.CPUAccessFlags = gpu::kCpuAccessWrite;
  const bool visibleMade = gpu::Succeeded(device.GetDevice()->CreateBuffer(&desc, nullptr, &visibleBuffer));
  records.assign(source, source + count);
  instanceCount = count;
  return visibleMade;
}

bool InstanceBuffer::Attach(Mesh& mesh) {
  ReleaseIfPresent(inputLayout);
  this->mesh = &mesh;
  boundingRadius = mesh.GetEnclosingRadius();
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

uint32_t InstanceBuffer::WriteVisible(const geometry::Frustum& frustum) {
  gpu::MappedSubresource mapped;
  if (!visibleBuffer ||
      !gpu::Succeeded(device.GetContext()->Map(visibleBuffer, 0, gpu::MapType::WriteDiscard, 0, &mapped)))
    return 0;
  auto* out = static_cast<InstanceData*>(mapped.pData);
  uint32_t visible = 0;
  for (const InstanceData& r : records) {
    const geometry::Vector3 centre{r.position[0], r.position[1], r.position[2]};
    if (!geometry::SphereOutside(frustum, centre, boundingRadius, kCullMargin)) out[visible++] = r;
  }
  device.GetContext()->Unmap(visibleBuffer, 0);
  return visible;
}

uint32_t InstanceBuffer::Draw(VertexForm form, const geometry::Frustum* cullTo) {
  if (!mesh) return 0;
  const uint32_t drawn = cullTo ? WriteVisible(*cullTo) : instanceCount;
  if (drawn == 0) return 0;
  gpu::DeviceContext* context = device.GetContext();
  context->IASetInputLayout(inputLayout);
  gpu::Buffer* buffers[2] = {mesh->GetVertexBuffer(form), cullTo ? visibleBuffer : instanceBuffer};
  uint32_t strides[2] = {mesh->GetVertexStride(), static_cast<uint32_t>(sizeof(InstanceData))};
  uint32_t offsets[2] = {0, 0};
  context->IASetVertexBuffers(0, 2, buffers, strides, offsets);
  context->IASetPrimitiveTopology(mesh->GetTopology());
  if (form == VertexForm::Indexed) {
    context->IASetIndexBuffer(mesh->GetIndexBuffer(), gpu::kFormatR32Uint, 0);
    context->DrawIndexedInstanced(mesh->GetVertexCount(), drawn, 0, 0, 0);
  } else {
    context->DrawInstanced(mesh->GetVertexCount(), drawn, 0, 0);
  }
  return drawn;
}

}  // namespace render

/*
 * Keeps instance records both in a GPU buffer and in a CPU copy, and draws the attached mesh once
 * per record. A full draw reads the buffer filled in Create; a culled draw tests the CPU copy,
 * writes the survivors to a second buffer and reads that. The mesh is held by plain pointer, so it
 * must outlive the draws, and its buffers for the chosen form must exist before Draw.
 */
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

InstanceBuffer::InstanceBuffer(GpuSource& device) : device_(device) {}

InstanceBuffer::~InstanceBuffer() {
  ReleaseIfPresent(inputLayout_);
  ReleaseIfPresent(visibleBuffer_);
  ReleaseIfPresent(instanceBuffer_);
}

bool InstanceBuffer::Create(const InstanceData* source, uint32_t count) {
  ReleaseIfPresent(visibleBuffer_);
  ReleaseIfPresent(instanceBuffer_);
  // The count and the records are emptied before any failure can return, so a failed Create leaves
  // nothing to draw.
  instanceCount_ = 0;
  records_.clear();
  // A byte size that wraps would make a buffer smaller than the draw reads.
  if (count > UINT32_MAX / sizeof(InstanceData)) return false;
  gpu::BufferDesc desc;
  // The largest count that gets here is 178,956,970; 24 times that still fits in 32 bits.
  desc.ByteWidth = count * static_cast<uint32_t>(sizeof(InstanceData));
  desc.Usage = gpu::Usage::Default;
  desc.BindFlags = gpu::kBindVertexBuffer;
  gpu::SubresourceData data;
  data.pSysMem = source;
  if (!gpu::Succeeded(device_.GetDevice()->CreateBuffer(&desc, &data, &instanceBuffer_))) return false;

  desc.Usage = gpu::Usage::Dynamic;
  desc.CPUAccessFlags = gpu::kCpuAccessWrite;
  // Made at full size because every instance may turn out visible. If it fails, Create gives false
  // but the records and count are still set, so full draws work and only culled ones give 0.
  const bool visibleMade = gpu::Succeeded(device_.GetDevice()->CreateBuffer(&desc, nullptr, &visibleBuffer_));
  records_.assign(source, source + count);
  instanceCount_ = count;
  return visibleMade;
}

bool InstanceBuffer::Attach(Mesh& mesh) {
  ReleaseIfPresent(inputLayout_);
  this->mesh_ = &mesh;
  // Taken once here, so a mesh whose vertices change needs another Attach before culling.
  boundingRadius_ = mesh.GetEnclosingRadius();
  const gpu::InputElementDesc* meshElements = nullptr;
  uint32_t count = mesh.GetInputElements(&meshElements);
  std::vector<gpu::InputElementDesc> elements(meshElements, meshElements + count);
  elements.insert(elements.end(), std::begin(kInstanceElements), std::end(kInstanceElements));
  gpu::Blob* code = mesh.GetVertexShader().GetCode();
  if (!code) return false;
  return gpu::Succeeded(device_.GetDevice()->CreateInputLayout(elements.data(), static_cast<uint32_t>(elements.size()),
                                                               code->GetBufferPointer(), code->GetBufferSize(),
                                                               &inputLayout_));
}

uint32_t InstanceBuffer::WriteVisible(const geometry::Frustum& frustum) {
  gpu::MappedSubresource mapped;
  if (!visibleBuffer_ ||
      !gpu::Succeeded(device_.GetContext()->Map(visibleBuffer_, 0, gpu::MapType::WriteDiscard, 0, &mapped)))
    return 0;
  auto* out = static_cast<InstanceData*>(mapped.pData);
  uint32_t visible = 0;
  for (const InstanceData& r : records_) {
    const geometry::Vector3 centre{r.position[0], r.position[1], r.position[2]};
    // Survivors are packed from the front: if records 0, 2 and 5 pass, they land in places 0, 1
    // and 2, and visible ends at 3.
    if (!geometry::SphereOutside(frustum, centre, boundingRadius_, kCullMargin)) out[visible++] = r;
  }
  device_.GetContext()->Unmap(visibleBuffer_, 0);
  return visible;
}

uint32_t InstanceBuffer::Draw(VertexForm form, const geometry::Frustum* cullTo) {
  if (!mesh_) return 0;
  const uint32_t drawn = cullTo ? WriteVisible(*cullTo) : instanceCount_;
  if (drawn == 0) return 0;
  gpu::DeviceContext* context = device_.GetContext();
  context->IASetInputLayout(inputLayout_);
  // The array places match the layout's slots: mesh vertices in 0, instance records in 1.
  gpu::Buffer* buffers[2] = {mesh_->GetVertexBuffer(form), cullTo ? visibleBuffer_ : instanceBuffer_};
  uint32_t strides[2] = {mesh_->GetVertexStride(), static_cast<uint32_t>(sizeof(InstanceData))};
  uint32_t offsets[2] = {0, 0};
  context->IASetVertexBuffers(0, 2, buffers, strides, offsets);
  context->IASetPrimitiveTopology(mesh_->GetTopology());
  if (form == VertexForm::Indexed) {
    context->IASetIndexBuffer(mesh_->GetIndexBuffer(), gpu::kFormatR32Uint, 0);
    // The mesh's vertex count is also the index count, since the list has one index per expanded
    // vertex.
    context->DrawIndexedInstanced(mesh_->GetVertexCount(), drawn, 0, 0, 0);
  } else {
    context->DrawInstanced(mesh_->GetVertexCount(), drawn, 0, 0);
  }
  return drawn;
}

}  // namespace render

#include "render/ComputeShader.h"

#include <cmath>

#include "gpu/ReleaseIfPresent.h"
#include "render/GpuSource.h"
#include "render/Texture.h"

namespace render {

ComputeShader::ComputeShader(GpuSource& device) : Shader(device) {}

ComputeShader::~ComputeShader() { ReleaseIfPresent(shader); }

bool ComputeShader::Compile(const char* source, int32_t length, const char* entryPoint) {
  ReleaseIfPresent(shader);
  groupSizeX = groupSizeY = groupSizeZ = 0;
  if (!CompileCode(source, length, entryPoint, "cs_5_0")) return false;
  if (!gpu::Succeeded(device.GetDevice()->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), &shader)))
    return false;
  if (!Reflect()) return false;
  reflection->GetThreadGroupSize(&groupSizeX, &groupSizeY, &groupSizeZ);
  return true;
}

void ComputeShader::Bind() {}

void ComputeShader::SetShaderResource(const char* name, gpu::ShaderResourceView* view) {
  uint32_t bindPoint = 0;
  if (FindResource(name, &bindPoint)) device.GetContext()->CSSetShaderResources(bindPoint, 1, &view);
}

void ComputeShader::SetUnorderedAccess(const char* name, Texture* texture) {
  uint32_t bindPoint = 0;
  if (!FindResource(name, &bindPoint)) return;
  gpu::UnorderedAccessView* view = texture ? texture->GetUnorderedAccessView() : nullptr;
  device.GetContext()->CSSetUnorderedAccessViews(bindPoint, 1, &view, nullptr);
  width = texture ? texture->GetWidth() : 0;
  height = texture ? texture->GetHeight() : 0;
  depth = texture ? texture->GetDepth() : 0;
}

static uint32_t GroupsFor(uint32_t extent, uint32_t groupSize) {
  // A stage without a group size (failed compile) issues nothing.
  if (groupSize == 0) return 0;
  return static_cast<uint32_t>(std::ceil(static_cast<float>(extent) / static_cast<float>(groupSize)));
}

GroupCounts ComputeShader::GetGroupCounts() const {
  return {GroupsFor(width, groupSizeX), GroupsFor(height, groupSizeY), GroupsFor(depth, groupSizeZ)};
}

void ComputeShader::GetThreadGroupSize(uint32_t* x, uint32_t* y, uint32_t* z) const {
  *x = groupSizeX;
  *y = groupSizeY;
  *z = groupSizeZ;
}

void ComputeShader::Dispatch() {
  FlushConstants();
  gpu::DeviceContext* context = device.GetContext();
  context->CSSetConstantBuffers(0, 1, &constantBuffer);
  context->CSSetShader(shader);
  GroupCounts groups = GetGroupCounts();
  context->Dispatch(groups.x, groups.y, groups.z);
}

}  // namespace render

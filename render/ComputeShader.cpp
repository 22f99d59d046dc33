/*
 * Compiles a compute shader, binds its resources by name and dispatches enough thread groups to
 * cover its output. Compile comes first, as it supplies the group size; SetUnorderedAccess then
 * records the output's extents, and Dispatch divides the one by the other.
 */
#include "render/ComputeShader.h"

#include <cmath>

#include "gpu/ReleaseIfPresent.h"
#include "render/GpuSource.h"
#include "render/Texture.h"

namespace render {

ComputeShader::ComputeShader(GpuSource& device, const char* name) : Shader(device, name) {}

ComputeShader::~ComputeShader() { ReleaseIfPresent(shader_); }

bool ComputeShader::Compile(const char* source, int32_t length, const char* entryPoint) {
  ReleaseIfPresent(shader_);
  // Zeroed before anything can fail, so after a failed compile or reflection Dispatch asks for
  // zero groups.
  groupSizeX_ = groupSizeY_ = groupSizeZ_ = 0;
  if (!CompileCode(source, length, entryPoint, "cs_5_0")) return false;
  if (!gpu::Succeeded(
          device_.GetDevice()->CreateComputeShader(code_->GetBufferPointer(), code_->GetBufferSize(), &shader_)))
    return false;
  if (!Reflect()) return false;
  reflection_->GetThreadGroupSize(&groupSizeX_, &groupSizeY_, &groupSizeZ_);
  return true;
}

// Empty because Dispatch sets the shader and its constant buffer itself.
void ComputeShader::Bind() {}

bool ComputeShader::SetShaderResource(const char* name, gpu::ShaderResourceView* view) {
  uint32_t bindPoint = 0;
  if (!FindResource(name, &bindPoint)) return false;
  device_.GetContext()->CSSetShaderResources(bindPoint, 1, &view);
  return true;
}

// The latest successful call decides the extents, so with several outputs the last one bound sizes
// the dispatch. A null texture clears the slot and the extents; an unknown name changes neither.
bool ComputeShader::SetUnorderedAccess(const char* name, Texture* texture) {
  uint32_t bindPoint = 0;
  if (!FindResource(name, &bindPoint)) return false;
  gpu::UnorderedAccessView* view = texture ? texture->GetUnorderedAccessView() : nullptr;
  device_.GetContext()->CSSetUnorderedAccessViews(bindPoint, 1, &view, nullptr);
  width_ = texture ? texture->GetWidth() : 0;
  height_ = texture ? texture->GetHeight() : 0;
  depth_ = texture ? texture->GetDepth() : 0;
  return true;
}

static uint32_t GroupsFor(uint32_t extent, uint32_t groupSize) {
  // A stage without a group size (failed compile) issues nothing.
  if (groupSize == 0) return 0;
  // Rounded up so that a partly filled group still runs: 100 texels in groups of 8 give 12.5,
  // hence 13 groups reaching to 104. The shader can therefore see thread ids beyond the edge.
  return static_cast<uint32_t>(std::ceil(static_cast<float>(extent) / static_cast<float>(groupSize)));
}

GroupCounts ComputeShader::GetGroupCounts() const {
  return {GroupsFor(width_, groupSizeX_), GroupsFor(height_, groupSizeY_), GroupsFor(depth_, groupSizeZ_)};
}

void ComputeShader::GetThreadGroupSize(uint32_t* x, uint32_t* y, uint32_t* z) const {
  *x = groupSizeX_;
  *y = groupSizeY_;
  *z = groupSizeZ_;
}

void ComputeShader::Dispatch() {
  // Flushed ahead of the dispatch so that this run uses the values set for it.
  FlushConstants();
  gpu::DeviceContext* context = device_.GetContext();
  context->CSSetConstantBuffers(0, 1, &constantBuffer_);
  context->CSSetShader(shader_);
  GroupCounts groups = GetGroupCounts();
  context->Dispatch(groups.x, groups.y, groups.z);
}

}  // namespace render

// gpu::Device on Vulkan: validates descriptions the way Direct3D 11 does and
// creates the layer's resource objects.
#pragma once

#include "gpu/impl/Private.h"

#include <memory>

#include "gpu/Gpu.h"
#include "gpu/impl/ImmediateContext.h"
#include "gpu/RefPtr.h"
#include "gpu/impl/Validation.h"
#include "gpu/impl/VulkanCore.h"

namespace gpu {

class DeviceImpl final : public Device {
 public:
  DeviceImpl(std::shared_ptr<VulkanCore> core, RefPtr<ImmediateContext> context);
  ~DeviceImpl() override;

  Result CreateTexture2D(const Texture2DDesc* desc, const SubresourceData* initialData, Texture2D** out) override;
  Result CreateBuffer(const BufferDesc* desc, const SubresourceData* initialData, Buffer** out) override;
  Result CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                  ShaderResourceView** out) override;
  Result CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc, RenderTargetView** out) override;
  Result CreateUnorderedAccessView(Resource* resource, const UnorderedAccessViewDesc* desc,
                                   UnorderedAccessView** out) override;
  Result CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc, DepthStencilView** out) override;
  Result CreateSamplerState(const SamplerDesc* desc, SamplerState** out) override;
  Result CreateRasterizerState(const RasterizerDesc* desc, RasterizerState** out) override;
  Result CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* shaderCode, size_t codeSize,
                           InputLayout** out) override;
  Result CreateVertexShader(const void* code, size_t size, VertexShader** out) override;
  Result CreatePixelShader(const void* code, size_t size, PixelShader** out) override;
  Result CreateGeometryShader(const void* code, size_t size, GeometryShader** out) override;
  Result CreateComputeShader(const void* code, size_t size, ComputeShader** out) override;
  void GetImmediateContext(DeviceContext** out) override;

  // Also used for the swap chain's back buffer (no creation count of its own);
  // a refusal is said as `call`'s.
  Result MakeTexture(const char* call, const Texture2DDesc& desc, const SubresourceData* initialData,
                     TextureImpl** out);
  const std::shared_ptr<VulkanCore>& core() const { return core_; }
  ImmediateContext* context() const { return context_.get(); }
  CommandRecorder& recorder() const { return context_->recorder(); }

 private:
  // A device-only buffer's first contents (`data`, or zeros when null),
  // recorded into the stream ahead of every use; false when it cannot be.
  bool UploadToBuffer(const VulkanBuffer& buffer, const void* data, uint32_t size);
  template <typename Impl, typename Iface>
  Result MakeShader(const char* call, ShaderStage stage, const void* code, size_t size, Iface** out);
  template <typename Impl, typename Iface, typename ViewDesc>
  Result MakeView(const char* call, Resource* resource, const ViewDesc* desc, uint32_t bindFlag,
                  VkImageUsageFlags usage, Iface** out);

  std::shared_ptr<VulkanCore> core_;
  RefPtr<ImmediateContext> context_;
  DeviceLimits limits_;
};

}  // namespace gpu

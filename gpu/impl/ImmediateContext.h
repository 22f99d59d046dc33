// The immediate context: Direct3D 11 state per slot in plain arrays, what of
// it is dirty, and the hazards Direct3D resolves by unbinding. Its commands go
// to the device's CommandRecorder, submitted at Present, when a headset image
// is handed back, when a read-back or staging Map needs them, at Flush, or
// when they grow large. Only Flush, a finished read-back and a staging Map
// wait, and each only for the submission it needs.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

#include <memory>
#include <vector>

#include "gpu/impl/CommandRecorder.h"
#include "gpu/impl/DirtyFlags.h"
#include "gpu/Gpu.h"
#include "gpu/impl/PipelineCache.h"
#include "gpu/RefPtr.h"
#include "gpu/impl/Resources.h"
#include "gpu/impl/SkipCounts.h"
#include "gpu/impl/UploadRing.h"
#include "gpu/impl/VulkanCore.h"

namespace gpu {

class ImmediateContext final : public DeviceContext {
 public:
  explicit ImmediateContext(std::shared_ptr<VulkanCore> core);
  ~ImmediateContext() override;
  bool Init();

  void ClearRenderTargetView(RenderTargetView* view, const float colour[4]) override;
  void ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) override;
  void DiscardView(View* view) override;
  void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth) override;
  void RSSetViewports(uint32_t count, const Viewport* viewports) override;
  void RSSetState(RasterizerState* state) override;
  void IASetInputLayout(InputLayout* layout) override;
  void IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                          const uint32_t* offsets) override;
  void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) override;
  void IASetPrimitiveTopology(PrimitiveTopology topology) override;

  void VSSetShader(VertexShader* shader) override;
  void VSSetConstantBuffers(uint32_t start, uint32_t count, Buffer* const* buffers) override;
  void VSSetShaderResources(uint32_t start, uint32_t count, ShaderResourceView* const* views) override;
  void VSSetSamplers(uint32_t start, uint32_t count, SamplerState* const* samplers) override;
  void GSSetShader(GeometryShader* shader) override;
  void GSSetConstantBuffers(uint32_t start, uint32_t count, Buffer* const* buffers) override;
  void GSSetShaderResources(uint32_t start, uint32_t count, ShaderResourceView* const* views) override;
  void GSSetSamplers(uint32_t start, uint32_t count, SamplerState* const* samplers) override;
  void PSSetShader(PixelShader* shader) override;
  void PSSetConstantBuffers(uint32_t start, uint32_t count, Buffer* const* buffers) override;
  void PSSetShaderResources(uint32_t start, uint32_t count, ShaderResourceView* const* views) override;
  void PSSetSamplers(uint32_t start, uint32_t count, SamplerState* const* samplers) override;
  void CSSetShader(ComputeShader* shader) override;
  void CSSetConstantBuffers(uint32_t start, uint32_t count, Buffer* const* buffers) override;
  void CSSetShaderResources(uint32_t start, uint32_t count, ShaderResourceView* const* views) override;
  void CSSetSamplers(uint32_t start, uint32_t count, SamplerState* const* samplers) override;
  void CSSetUnorderedAccessViews(uint32_t start, uint32_t count, UnorderedAccessView* const* views,
                                 const uint32_t* initialCounts) override;

  void Draw(uint32_t vertexCount, uint32_t startVertex) override;
  void DrawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                     uint32_t startInstance) override;
  void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
  void DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                            int32_t baseVertex, uint32_t startInstance) override;
  void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) override;
  Result Map(Resource* resource, uint32_t subresource, MapType type, uint32_t flags,
             MappedSubresource* mapped) override;
  void Unmap(Resource* resource, uint32_t subresource) override;
  void CopyResource(Resource* destination, Resource* source) override;
  void BlitScaled(Texture2D* destination, const Rect& to, Texture2D* source) override;
  void Flush() override;
  Result ReadBack(Texture2D* texture, std::vector<uint8_t>* texels) override;
  Result StartReadBack(Texture2D* texture, uint64_t* id) override;
  Result FinishReadBack(uint64_t id, std::vector<uint8_t>* texels) override;

  // Drops every binding (the device does this before it goes).
  void ClearState();
  // Where the device's commands are recorded; the swap chain records its blit here.
  CommandRecorder& recorder() { return recorder_; }
  const std::shared_ptr<VulkanCore>& core() const { return core_; }
  // The draws and dispatches dropped so far, by reason.
  const SkipCounts& skipped() const { return skipped_; }

 private:
  enum Stage { kVS = 0, kGS = 1, kPS = 2, kCS = 3 };
  struct StageSlots {
    RefPtr<BufferImpl> constantBuffers[14];
    RefPtr<SrvImpl> resources[128];
    RefPtr<SamplerImpl> samplers[16];
  };
  struct VertexStream {
    RefPtr<BufferImpl> buffer;
    uint32_t stride = 0;
    uint32_t offset = 0;
  };

  void SetConstantBuffers(Stage stage, uint32_t start, uint32_t count, Buffer* const* buffers);
  void SetShaderResources(Stage stage, uint32_t start, uint32_t count, ShaderResourceView* const* views);
  void SetSamplers(Stage stage, uint32_t start, uint32_t count, SamplerState* const* samplers);
  void StageChanged(Stage stage);
  void BeginRendering();
  // A clear waits for the next rendering into the whole texture through the
  // same view, which then clears as it loads; any other use records it first.
  struct PendingClear {
    RefPtr<TextureImpl> texture;
    RefPtr<RtvImpl> rtv;  // a colour clear's view, or
    RefPtr<DsvImpl> dsv;  // a depth and stencil clear's
    VkRenderingAttachmentInfo attachment{};
    VkRenderingAttachmentInfo stencil{};
  };
  PendingClear* FindClear(const TextureImpl* texture);
  void DeferClear(PendingClear clear, bool coversEverything);
  // Takes the texture's pending clear into `attachment` (and `stencil`) when
  // it was made through `view` and the rendering covers the whole texture.
  bool TakeClear(TextureImpl* texture, VkImageView view, const VkRect2D& area, VkRenderingAttachmentInfo* attachment,
                 VkRenderingAttachmentInfo* stencil);
  void RunPendingClear(TextureImpl* texture);
  void AfterSubmission();
  bool IsAttachment(const TextureImpl* texture) const;
  bool IsBoundUav(const TextureImpl* texture) const;
  // The texture a stage's shader-resource slot shows, or null where the slot
  // is empty or its texture is being written by this very command.
  TextureImpl* ReadableTexture(Stage stage, uint32_t slot) const;
  // Calls `use` with what each texture slot the stages sample shows (null included).
  template <typename Use>
  void ForEachSampledTexture(const ShaderInfo* const* infos, const Stage* stages, size_t count, Use use) const;
  void PushDescriptors(VkPipelineBindPoint bindPoint, VkPipelineLayout layout, const ShaderInfo* const* infos,
                       const Stage* stages, size_t count);
  void BindVertexBuffers(uint32_t count);
  void MaybeFlushLarge();
  // StartReadBack's work; a refusal is said as `call`'s.
  Result StartReadBackOf(const char* call, Texture2D* texture, uint64_t* id);
  // One draw of either kind; `indexed` holds the index range when the
  // vertices come through the index buffer.
  struct IndexRange {
    uint32_t start = 0;
    int32_t baseVertex = 0;
  };
  void DrawCommon(uint32_t vertexCount, uint32_t instanceCount, uint32_t startVertex, uint32_t startInstance,
                  const IndexRange* indexed);
  bool IndexRangeFits(uint32_t indexCount, uint32_t startIndex) const;

  // An image of `format` and `width` x `height` for a blit between formats
  // whose bytes mean alike, kept while the size stays; null when none can be had.
  TextureImpl* BlitScratch(VkFormat format, uint32_t width, uint32_t height);

  std::shared_ptr<VulkanCore> core_;
  RefPtr<TextureImpl> blitScratch_;
  StageSlots slots_[4];
  RefPtr<VsImpl> vertexShader_;
  RefPtr<GsImpl> geometryShader_;
  RefPtr<PsImpl> pixelShader_;
  RefPtr<CsImpl> computeShader_;
  RefPtr<UavImpl> uavs_[8];
  RefPtr<InputLayoutImpl> inputLayout_;
  VertexStream streams_[16];
  RefPtr<BufferImpl> indexBuffer_;
  Format indexFormat_ = kFormatUnknown;
  uint32_t indexOffset_ = 0;
  PrimitiveTopology topology_ = kTopologyUndefined;
  RefPtr<RasterizerImpl> rasterizer_;
  Viewport viewport_{};
  bool hasViewport_ = false;
  RefPtr<RtvImpl> renderTargets_[8];
  RefPtr<DsvImpl> depthStencil_;

  CommandRecorder recorder_;
  VkPipeline boundGraphics_ = VK_NULL_HANDLE;
  VkPipeline boundCompute_ = VK_NULL_HANDLE;
  DirtyFlags dirty_;
  VkRect2D renderArea_{};

  // Read-back buffers, kept and grown; one is busy from StartReadBack until
  // its FinishReadBack.
  struct ReadBackBuffer {
    VulkanBuffer buffer;
    uint64_t id = 0;  // 0: free
    Serial serial = 0;
    VkDeviceSize bytes = 0;
  };
  std::vector<ReadBackBuffer> readBacks_;
  uint64_t lastReadBackId_ = 0;

  VkDeviceSize ringBytesThisSubmission_ = 0;
  std::vector<PendingClear> pendingClears_;
  // PushDescriptors' scratch.
  std::vector<VkWriteDescriptorSet> descriptorWrites_;
  std::vector<VkDescriptorImageInfo> descriptorImages_;
  std::vector<VkDescriptorBufferInfo> descriptorBuffers_;
  PipelineCache pipelines_;
  SkipCounts skipped_;
};

}  // namespace gpu

// The layer's implementations of the resource and state objects of Gpu.h.
// Each owns its Vulkan handles and hands them to VulkanCore::Retire on
// release, so that commands already recorded may still use them.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

#include <memory>
#include <string>
#include <vector>

#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"
#include "gpu/impl/ImageUse.h"
#include "gpu/impl/ShaderInfo.h"
#include "gpu/impl/UploadRing.h"
#include "gpu/impl/VulkanCore.h"

namespace gpu {

class TextureImpl final : public Texture2D {
 public:
  // A borrowed image belongs to someone else (a headset runtime's swap
  // chain) and outlives the texture.
  enum class Ownership { Owned, Borrowed };
  TextureImpl(std::shared_ptr<VulkanCore> core, const Texture2DDesc& desc, VkFormat format, VulkanImage image,
              Ownership ownership = Ownership::Owned);
  ~TextureImpl() override;
  void GetDevice(Device** out) const override { core_->GetOwner(out); }
  void GetDesc(Texture2DDesc* desc) const override {
    if (desc) *desc = desc_;
  }
  const Texture2DDesc& desc() const { return desc_; }
  VkImage image() const { return image_.image; }
  VkFormat format() const { return format_; }
  VkImageAspectFlags aspect() const { return aspect_; }
  uint64_t id() const { return id_; }

  // The copies the texture may take part in (its misc flags, a wrapped
  // image's transfer usage, or the test hook's), fixed at creation.
  bool copySource = false;
  bool copyDestination = false;

  // Tracked by the command stream: the image's layout and its last use, and
  // whether a clear of it waits for the next rendering into it.
  ImageState state;
  bool clearPending = false;

 private:
  std::shared_ptr<VulkanCore> core_;
  Texture2DDesc desc_;
  VkFormat format_;
  VkImageAspectFlags aspect_;
  VulkanImage image_;
  Ownership ownership_;
  uint64_t id_;
};

class BufferImpl final : public Buffer {
 public:
  BufferImpl(std::shared_ptr<VulkanCore> core, const BufferDesc& desc, VulkanBuffer buffer);
  ~BufferImpl() override;
  void GetDevice(Device** out) const override { core_->GetOwner(out); }
  void GetDesc(BufferDesc* desc) const override {
    if (desc) *desc = desc_;
  }
  const BufferDesc& desc() const { return desc_; }
  const VulkanBuffer& own() const { return own_; }

  // Where the buffer's current contents are: its own memory, or once a
  // dynamic buffer has been mapped with WriteDiscard, the upload-ring slice
  // it was renamed into. Commands recorded earlier keep reading the slices
  // they were given; the ring reuses those once their submissions are done.
  VkBuffer currentBuffer = VK_NULL_HANDLE;
  VkDeviceSize currentOffset = 0;
  uint8_t* currentData = nullptr;
  // Renames the buffer into `slice` (its contents are the caller's to write).
  void MoveTo(const RingSlice& slice);

  // The newest submission that copies into or out of the buffer (a staging
  // buffer's Map waits for it).
  Serial lastCopy = 0;

 private:
  static constexpr uint32_t kOwnMemory = UINT32_MAX;
  uint32_t ringChunk_ = kOwnMemory;

 private:
  std::shared_ptr<VulkanCore> core_;
  BufferDesc desc_;
  VulkanBuffer own_;
};

enum class ViewKind { ShaderResource, RenderTarget, UnorderedAccess, DepthStencil };

template <typename Base>
class ViewImpl final : public Base {
 public:
  ViewImpl(std::shared_ptr<VulkanCore> core, TextureImpl* texture, VkImageView view, VkFormat format, ViewKind kind)
      : core_(std::move(core)), texture_(texture), view_(view), format_(format), kind_(kind) {}
  ~ViewImpl() override { core_->RetireHandle(view_, vkDestroyImageView); }
  Resource* GetResource() const override { return texture_.get(); }
  TextureImpl* texture() const { return texture_.get(); }
  VkImageView view() const { return view_; }
  VkFormat format() const { return format_; }
  ViewKind kind() const { return kind_; }

 private:
  std::shared_ptr<VulkanCore> core_;
  RefPtr<TextureImpl> texture_;  // a view keeps its texture alive, as in Direct3D
  VkImageView view_;
  VkFormat format_;
  ViewKind kind_;
};

using SrvImpl = ViewImpl<ShaderResourceView>;
using RtvImpl = ViewImpl<RenderTargetView>;
using UavImpl = ViewImpl<UnorderedAccessView>;
using DsvImpl = ViewImpl<DepthStencilView>;

class SamplerImpl final : public SamplerState {
 public:
  SamplerImpl(std::shared_ptr<VulkanCore> core, VkSampler sampler) : core_(std::move(core)), sampler_(sampler) {}
  ~SamplerImpl() override { core_->RetireHandle(sampler_, vkDestroySampler); }
  VkSampler sampler() const { return sampler_; }

 private:
  std::shared_ptr<VulkanCore> core_;
  VkSampler sampler_;
};

class RasterizerImpl final : public RasterizerState {
 public:
  RasterizerImpl(const RasterizerDesc& desc, uint64_t id) : desc_(desc), id_(id) {}
  const RasterizerDesc& desc() const { return desc_; }
  uint64_t id() const { return id_; }

 private:
  RasterizerDesc desc_;
  uint64_t id_;
};

struct VertexElement {
  std::string semanticName;  // upper case
  uint32_t semanticIndex = 0;
  Format format = kFormatUnknown;
  uint32_t slot = 0;
  uint32_t offset = 0;
  bool perInstance = false;
};

class InputLayoutImpl final : public InputLayout {
 public:
  InputLayoutImpl(std::vector<VertexElement> elements, uint64_t id) : elements_(std::move(elements)), id_(id) {}
  const std::vector<VertexElement>& elements() const { return elements_; }
  // The element feeding a shader input, or null.
  const VertexElement* Find(const std::string& semantic, uint32_t index) const;
  uint64_t id() const { return id_; }

 private:
  std::vector<VertexElement> elements_;
  uint64_t id_;
};

template <typename Base>
class ShaderImpl final : public Base {
 public:
  ShaderImpl(std::shared_ptr<VulkanCore> core, ShaderInfo info, VkShaderModule module, uint64_t id)
      : core_(std::move(core)), info_(std::move(info)), module_(module), id_(id) {}
  ~ShaderImpl() override { core_->RetireHandle(module_, vkDestroyShaderModule); }
  const ShaderInfo& info() const { return info_; }
  VkShaderModule module() const { return module_; }
  uint64_t id() const { return id_; }

 private:
  std::shared_ptr<VulkanCore> core_;
  ShaderInfo info_;
  VkShaderModule module_;
  uint64_t id_;
};

using VsImpl = ShaderImpl<VertexShader>;
using GsImpl = ShaderImpl<GeometryShader>;
using PsImpl = ShaderImpl<PixelShader>;
using CsImpl = ShaderImpl<ComputeShader>;

// Upper-cases a semantic name; Direct3D compares them without regard to case.
std::string NormaliseSemantic(const char* name);

}  // namespace gpu

/*
 * Implements the creation side of a Direct3D-style device on Vulkan. Each Create method clears the
 * output, checks the description, translates it where Vulkan needs an object, and hands back a new
 * wrapper. Bad arguments give kInvalidArg, while requests this device does not implement give
 * kUnsupported. The four view methods funnel into MakeView and the four shader methods into
 * MakeShader, so their shared rules live there. TextureFits answers beforehand whether an image
 * size is within the GPU's limits.
 */
#include "gpu/DeviceImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/Diagnostics.h"
#include "gpu/Formats.h"
#include "gpu/ShaderInfo.h"

namespace gpu {

namespace {

// Used for early argument failures, where out itself may be the null argument; otherwise the
// caller's pointer is cleared so it never keeps a stale value.
template <typename T>
Result Fail(T** out, Result r) {
  if (out) *out = nullptr;
  return r;
}

// Tests a single bit of the filter code: with filter 0x14, shifts 2 and 4 both give linear.
VkFilter MinMagFilter(uint32_t filter, int shift) { return (filter >> shift) & 1 ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; }

// Clamp and any unlisted value fall through to clamp-to-edge.
VkSamplerAddressMode MapAddress(AddressMode m) {
  switch (m) {
    case AddressMode::Wrap: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::Mirror: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case AddressMode::Border: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    default: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  }
}

// Never shares the default branch with values outside the enum, so an unknown code makes the
// comparison fail.
VkCompareOp MapCompare(ComparisonFunc f) {
  switch (f) {
    case ComparisonFunc::Less: return VK_COMPARE_OP_LESS;
    case ComparisonFunc::Equal: return VK_COMPARE_OP_EQUAL;
    case ComparisonFunc::LessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case ComparisonFunc::Greater: return VK_COMPARE_OP_GREATER;
    case ComparisonFunc::NotEqual: return VK_COMPARE_OP_NOT_EQUAL;
    case ComparisonFunc::GreaterEqual: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case ComparisonFunc::Always: return VK_COMPARE_OP_ALWAYS;
    default: return VK_COMPARE_OP_NEVER;
  }
}

// Vulkan has only fixed border colours; pick the nearest of the three.
VkBorderColor MapBorder(const float c[4]) {
  // Half of the largest possible colour sum, 3, decides for white, and alpha is then ignored. Only
  // darker colours look at alpha: (0.2, 0.2, 0.2, 1) sums to 0.6 and becomes opaque black.
  if (c[0] + c[1] + c[2] >= 1.5f) return VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
  return c[3] >= 0.5f ? VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK : VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
}

}  // namespace

DeviceImpl::DeviceImpl(std::shared_ptr<VulkanCore> core, RefPtr<ImmediateContext> context)
    : core_(std::move(core)), context_(std::move(context)) {}

DeviceImpl::~DeviceImpl() {
  // Bindings hold references; dropping them lets every object go in order.
  if (context_) {
    // Flush runs while the bindings are still in place; ClearState drops them afterwards. The
    // context is reference counted and may outlive this device, so its bindings are released here
    // rather than left to its own destructor.
    context_->Flush();
    context_->ClearState();
    if (diag::ValidationRequested())
      for (const std::string& line : context_->skipped().Lines()) diag::Report(line);
  }
}

// The caller receives a reference of its own and has to release it.
void DeviceImpl::GetImmediateContext(DeviceContext** out) {
  if (!out) return;
  *out = context_.get();
  if (*out) (*out)->AddRef();
}

Result DeviceImpl::CreateTexture2D(const Texture2DDesc* desc, const SubresourceData* initialData, Texture2D** out) {
  if (!out || !desc) return Fail(out, kInvalidArg);
  *out = nullptr;
  // Checked after the output is cleared, so a failure requested through diag leaves the caller
  // with the same null pointer as a real one.
  if (diag::CreationFails()) return kFail;
  // MakeTexture works with the concrete type, so its result passes through a local before it
  // becomes the interface pointer. On failure that local is null.
  TextureImpl* t = nullptr;
  Result r = MakeTexture(*desc, initialData, &t);
  *out = t;
  return r;
}

// Validates first, then creates the image, then uploads. Nothing is allocated until the
// description has passed every check and the format is known to support the requested uses. On
// success the caller owns one reference.
Result DeviceImpl::MakeTexture(const Texture2DDesc& desc, const SubresourceData* initialData, TextureImpl** out) {
  *out = nullptr;
  const FormatInfo* f = FindFormat(desc.Format);
  const uint32_t maxSize = core_->properties.limits.maxImageDimension2D;
  if (!f || !f->texture || desc.Width == 0 || desc.Height == 0 || desc.Width > maxSize || desc.Height > maxSize)
    return kInvalidArg;
  // One mip, one layer, one sample. A MipLevels of 0, Direct3D's request for a full chain, is
  // refused here as well.
  if (desc.MipLevels != 1 || desc.ArraySize != 1 || desc.SampleDesc.Count != 1 || desc.SampleDesc.Quality != 0)
    return kUnsupported;
  if (desc.Usage == Usage::Dynamic || desc.Usage == Usage::Staging) return kUnsupported;
  const uint32_t bind = desc.BindFlags;
  const uint32_t textureBinds = kBindShaderResource | kBindRenderTarget | kBindDepthStencil | kBindUnorderedAccess;
  if (bind & ~textureBinds) return kInvalidArg;
  // A depth format and the depth-stencil flag must come together; either one without the other is
  // refused.
  if (f->depth != ((bind & kBindDepthStencil) != 0)) return kInvalidArg;
  if (f->depth && (bind & (kBindShaderResource | kBindRenderTarget | kBindUnorderedAccess))) return kInvalidArg;
  // An sRGB texture cannot be written as storage. A typeless texture can, through a UNORM view.
  if ((bind & kBindUnorderedAccess) && desc.Format == kFormatR8G8B8A8UnormSrgb) return kInvalidArg;
  // An immutable texture can never be filled later, so it needs its data now and may be bound for
  // shader reads only.
  if (desc.Usage == Usage::Immutable && (!initialData || !initialData->pSysMem || (bind & ~kBindShaderResource)))
    return kInvalidArg;
  const size_t rowBytes = static_cast<size_t>(desc.Width) * f->bytes;
  // The pitch may exceed a row but not undercut it: 256 texels of 4 bytes need at least 1024.
  // Depth textures take no initial data at all.
  if (initialData && initialData->pSysMem && (f->depth || initialData->SysMemPitch < rowBytes)) return kInvalidArg;

  const VkFormat format = f->depth ? core_->depthFormat : f->vk;
  // Both transfer directions are set for every texture, whatever its bind flags; the upload below
  // relies on the destination bit.
  VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  // Grows in step with usage, so the support check asks about the same uses the image is created
  // with. A new bind flag needs an entry in both.
  VkFormatFeatureFlags features = VK_FORMAT_FEATURE_TRANSFER_SRC_BIT | VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
  if (bind & kBindShaderResource) { usage |= VK_IMAGE_USAGE_SAMPLED_BIT; features |= VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT; }
  if (bind & kBindRenderTarget) { usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT; features |= VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT; }
  if (bind & kBindUnorderedAccess) { usage |= VK_IMAGE_USAGE_STORAGE_BIT; features |= VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT; }
  if (bind & kBindDepthStencil) {
    usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    features |= VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
  }
  if (format == VK_FORMAT_UNDEFINED || !core_->FormatSupports(format, features)) return kUnsupported;

  VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  // Typeless textures are viewed as UNORM or sRGB; the image allows both.
  const VkFormat family[2] = {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_SRGB};
  VkImageFormatListCreateInfo list{VK_STRUCTURE_TYPE_IMAGE_FORMAT_LIST_CREATE_INFO};
  if (f->typeless) {
    // Mutable format permits views in another format of the family. Extended usage permits an
    // image usage that only some of those formats support, such as storage, which sRGB commonly
    // lacks; MakeView then narrows the usage for each view.
    ici.flags = VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT | VK_IMAGE_CREATE_EXTENDED_USAGE_BIT;
    // Naming the two formats tells the driver that no other view format will occur.
    list.viewFormatCount = 2;
    list.pViewFormats = family;
    ici.pNext = &list;
  }
  ici.imageType = VK_IMAGE_TYPE_2D;
  ici.format = format;
  ici.extent = {desc.Width, desc.Height, 1};
  ici.mipLevels = 1;
  ici.arrayLayers = 1;
  ici.samples = VK_SAMPLE_COUNT_1_BIT;
  ici.tiling = VK_IMAGE_TILING_OPTIMAL;
  ici.usage = usage;
  VulkanImage image;
  if (!core_->CreateImage(ici, &image)) return kOutOfMemory;
  // From here the RefPtr holds the texture, so the error returns below let go of it without
  // further cleanup.
  RefPtr<TextureImpl> texture = RefPtr<TextureImpl>::Adopt(new TextureImpl(core_, desc, format, image));

  if (initialData && initialData->pSysMem) {
    VulkanBuffer staging;
    const VkDeviceSize size = static_cast<VkDeviceSize>(rowBytes) * desc.Height;
    if (!core_->CreateBuffer(size, 0, &staging)) return kOutOfMemory;
    // Rows are copied one by one because the source pitch may include padding. The staging rows
    // are packed tightly, which is what the zeroed row length in the copy region means to Vulkan.
    for (uint32_t y = 0; y < desc.Height; ++y)
      std::memcpy(static_cast<uint8_t*>(staging.mapped) + y * rowBytes,
                  static_cast<const uint8_t*>(initialData->pSysMem) + static_cast<size_t>(y) * initialData->SysMemPitch,
                  rowBytes);
    // Sampled textures end in the read-only layout, others in the general one.
    const VkImageLayout finalLayout =
        (bind & kBindShaderResource) ? VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_GENERAL;
    const VkImageAspectFlags aspect = texture->aspect();
    // The staging buffer is destroyed straight after this call, so RunNow has to return only once
    // the GPU has finished the copy.
    const bool ok = core_->RunNow([&](VkCommandBuffer cb) {
      // Starting from the undefined layout discards the old contents, which is fine because the
      // copy overwrites every texel.
      VkImageMemoryBarrier2 b = ImageBarrier(image.image, aspect, VK_IMAGE_LAYOUT_UNDEFINED,
                                             VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
      VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
      di.imageMemoryBarrierCount = 1;
      di.pImageMemoryBarriers = &b;
      vkCmdPipelineBarrier2(cb, &di);
      VkBufferImageCopy region{};
      region.imageSubresource = {aspect, 0, 0, 1};
      region.imageExtent = {desc.Width, desc.Height, 1};
      vkCmdCopyBufferToImage(cb, staging.buffer, image.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
      // The dependency info still points at b, so assigning a new barrier to it is enough for the
      // second call.
      b = ImageBarrier(image.image, aspect, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, finalLayout);
      vkCmdPipelineBarrier2(cb, &di);
    });
    // Comes before the result check so the staging buffer is freed on failure too.
    core_->DestroyBuffer(&staging);
    if (!ok) return kFail;
    // Recorded so that later transitions start from the layout the image is really in.
    texture->layout = finalLayout;
  }
  // Balances the reference that the local RefPtr gives up on return; without it the caller would
  // get a destroyed object.
  texture->AddRef();
  *out = texture.get();
  return kOk;
}

// Creates a vertex, index, constant or staging buffer and fills it directly through its mapping,
// with no staging copy. The pitch fields of initialData are not used.
Result DeviceImpl::CreateBuffer(const BufferDesc* desc, const SubresourceData* initialData, Buffer** out) {
  if (!out || !desc) return Fail(out, kInvalidArg);
  *out = nullptr;
  if (diag::CreationFails()) return kFail;
  const BufferDesc& d = *desc;
  const uint32_t supported = kBindVertexBuffer | kBindIndexBuffer | kBindConstantBuffer;
  // A zero size is an error of the caller; an unknown bind flag is merely something this device
  // lacks.
  if (d.ByteWidth == 0 || (d.BindFlags & ~supported)) return d.ByteWidth == 0 ? kInvalidArg : kUnsupported;
  // Direct3D's rules: constant buffers in whole 16-byte registers up to 64 KiB,
  // dynamic buffers writable by the CPU, staging buffers bound nowhere.
  if ((d.BindFlags & kBindConstantBuffer) && (d.ByteWidth % 16 != 0 || d.ByteWidth > 65536)) return kInvalidArg;
  if (d.Usage == Usage::Dynamic && !(d.CPUAccessFlags & kCpuAccessWrite)) return kInvalidArg;
  if (d.Usage == Usage::Staging && (d.BindFlags != 0 || d.CPUAccessFlags == 0)) return kInvalidArg;
  // Only staging buffers may go without a bind flag.
  if (d.Usage != Usage::Staging && d.BindFlags == 0) return kInvalidArg;
  if (d.Usage == Usage::Immutable && (!initialData || !initialData->pSysMem)) return kInvalidArg;
  VkBufferUsageFlags usage = 0;
  if (d.BindFlags & kBindVertexBuffer) usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (d.BindFlags & kBindIndexBuffer) usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (d.BindFlags & kBindConstantBuffer) usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  VulkanBuffer buffer;
  if (!core_->CreateBuffer(d.ByteWidth, usage, &buffer)) return kOutOfMemory;
  // Without initial data the buffer is zeroed, so its first contents are defined rather than
  // whatever the memory held.
  if (initialData && initialData->pSysMem) std::memcpy(buffer.mapped, initialData->pSysMem, d.ByteWidth);
  else std::memset(buffer.mapped, 0, d.ByteWidth);
  *out = new BufferImpl(core_, d, buffer);
  return kOk;
}

// Shared body of the four view methods; bindFlag selects the checks and the kind, usage what the
// view may be used for. A null description arrives as kFormatUnknown, and ResolveViewFormat
// settles the actual format.
template <typename Impl, typename Iface>
Result DeviceImpl::MakeView(Resource* resource, Format viewFormat, uint32_t bindFlag, VkImageUsageFlags usage,
                            Iface** out) {
  if (!out) return kInvalidArg;
  *out = nullptr;
  if (diag::CreationFails()) return kFail;
  // The cast yields null for a null resource and for a buffer, so both are refused together with
  // textures that were not created with this bind flag.
  auto* t = dynamic_cast<TextureImpl*>(resource);
  if (!t || !(t->desc().BindFlags & bindFlag)) return kInvalidArg;
  Format resolved;
  if (!ResolveViewFormat(t->desc().Format, viewFormat, &resolved)) return kInvalidArg;
  const FormatInfo* f = FindFormat(resolved);
  // Checked on the resolved format, since a typeless texture passes creation with the storage flag
  // and may still be asked for an sRGB view.
  if (bindFlag == kBindUnorderedAccess && resolved == kFormatR8G8B8A8UnormSrgb) return kInvalidArg;
  const VkFormat format = f->depth ? core_->depthFormat : f->vk;
  // A view otherwise inherits every usage of its image. An sRGB view of a texture that also allows
  // storage would then claim storage, which the format may not support.
  VkImageViewUsageCreateInfo viewUsage{VK_STRUCTURE_TYPE_IMAGE_VIEW_USAGE_CREATE_INFO};
  viewUsage.usage = usage;
  VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vci.pNext = &viewUsage;
  vci.image = t->image();
  vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vci.format = format;
  // Sampling a combined depth-stencil view reads depth; attachments take both aspects.
  vci.subresourceRange = {t->aspect(), 0, 1, 0, 1};
  VkImageView view = VK_NULL_HANDLE;
  if (vkCreateImageView(core_->device, &vci, nullptr, &view) != VK_SUCCESS) return kOutOfMemory;
  const ViewKind kind = bindFlag == kBindShaderResource   ? ViewKind::ShaderResource
                        : bindFlag == kBindRenderTarget   ? ViewKind::RenderTarget
                        : bindFlag == kBindUnorderedAccess ? ViewKind::UnorderedAccess
                                                           : ViewKind::DepthStencil;
  *out = new Impl(core_, t, view, format, kind);
  return kOk;
}

Result DeviceImpl::CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                            ShaderResourceView** out) {
  // UINT32_MAX stands for all remaining mips, which is the same as 1 because textures here have a
  // single level.
  if (desc && (desc->MostDetailedMip != 0 || (desc->MipLevels != 1 && desc->MipLevels != UINT32_MAX)))
    return Fail(out, kInvalidArg);
  return MakeView<SrvImpl>(resource, desc ? desc->Format : kFormatUnknown, kBindShaderResource,
                           VK_IMAGE_USAGE_SAMPLED_BIT, out);
}

Result DeviceImpl::CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc,
                                          RenderTargetView** out) {
  if (desc && desc->MipSlice != 0) return Fail(out, kInvalidArg);
  return MakeView<RtvImpl>(resource, desc ? desc->Format : kFormatUnknown, kBindRenderTarget,
                           VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, out);
}

Result DeviceImpl::CreateUnorderedAccessView(Resource* resource, const UnorderedAccessViewDesc* desc,
                                             UnorderedAccessView** out) {
  if (desc && desc->MipSlice != 0) return Fail(out, kInvalidArg);
  return MakeView<UavImpl>(resource, desc ? desc->Format : kFormatUnknown, kBindUnorderedAccess,
                           VK_IMAGE_USAGE_STORAGE_BIT, out);
}

Result DeviceImpl::CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc,
                                          DepthStencilView** out) {
  // Nonzero flags would ask for a read-only depth view, which is not offered.
  if (desc && (desc->MipSlice != 0 || desc->Flags != 0)) return Fail(out, kInvalidArg);
  return MakeView<DsvImpl>(resource, desc ? desc->Format : kFormatUnknown, kBindDepthStencil,
                           VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, out);
}

Result DeviceImpl::CreateSamplerState(const SamplerDesc* desc, SamplerState** out) {
  if (!out || !desc) return Fail(out, kInvalidArg);
  *out = nullptr;
  if (diag::CreationFails()) return kFail;
  const uint32_t filter = static_cast<uint32_t>(desc->Filter);
  // Bit 0x40 marks anisotropic filtering and overrides the three linear bits tested below.
  const bool anisotropic = (filter & 0x40) != 0;
  VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  // Direct3D's filter code: bit 0 mip, bit 2 magnification, bit 4 minification linear.
  sci.magFilter = anisotropic ? VK_FILTER_LINEAR : MinMagFilter(filter, 2);
  sci.minFilter = anisotropic ? VK_FILTER_LINEAR : MinMagFilter(filter, 4);
  sci.mipmapMode = (anisotropic || (filter & 1)) ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
  sci.addressModeU = MapAddress(desc->AddressU);
  sci.addressModeV = MapAddress(desc->AddressV);
  sci.addressModeW = MapAddress(desc->AddressW);
  const float maxBias = core_->properties.limits.maxSamplerLodBias;
  // Vulkan rejects a bias beyond the device limit, so it is clamped instead of passed on.
  sci.mipLodBias = std::clamp(desc->MipLODBias, -maxBias, maxBias);
  // Without the device feature the sampler falls back to plain linear filtering.
  sci.anisotropyEnable = anisotropic && core_->enabledFeatures.samplerAnisotropy;
  sci.maxAnisotropy = std::clamp(static_cast<float>(desc->MaxAnisotropy), 1.0f,
                                 core_->properties.limits.maxSamplerAnisotropy);
  // Bit 0x80 marks a comparison filter; compareOp has no effect when it is clear.
  sci.compareEnable = (filter & 0x80) != 0;
  sci.compareOp = MapCompare(desc->ComparisonFunc);
  sci.minLod = std::max(0.0f, desc->MinLOD);
  // Keeps the range ordered, as Vulkan requires. Limits of -FLT_MAX and FLT_MAX become 0 and
  // VK_LOD_CLAMP_NONE, and a maximum below the minimum is raised to it.
  sci.maxLod = std::max(sci.minLod, std::min(desc->MaxLOD, VK_LOD_CLAMP_NONE));
  sci.borderColor = MapBorder(desc->BorderColor);
  VkSampler sampler = VK_NULL_HANDLE;
  if (vkCreateSampler(core_->device, &sci, nullptr, &sampler) != VK_SUCCESS) return kOutOfMemory;
  *out = new SamplerImpl(core_, sampler);
  return kOk;
}

// Creates no Vulkan object: the description is only checked and stored with a fresh id.
Result DeviceImpl::CreateRasterizerState(const RasterizerDesc* desc, RasterizerState** out) {
  if (!out || !desc) return Fail(out, kInvalidArg);
  *out = nullptr;
  if (diag::CreationFails()) return kFail;
  if ((desc->FillMode != FillMode::Solid && desc->FillMode != FillMode::Wireframe) ||
      (desc->CullMode != CullMode::None && desc->CullMode != CullMode::Front && desc->CullMode != CullMode::Back))
    return kInvalidArg;
  *out = new RasterizerImpl(*desc, core_->NextId());
  return kOk;
}

// Checks the elements one by one, then compares the finished list with the inputs of the given
// vertex shader. Elements the shader does not read are accepted.
Result DeviceImpl::CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* shaderCode,
                                     size_t codeSize, InputLayout** out) {
  if (!out) return kInvalidArg;
  *out = nullptr;
  if (diag::CreationFails()) return kFail;
  if (!elements || count == 0 || count > 32) return kInvalidArg;
  ShaderInfo shader;
  if (!ParseShaderInfo(shaderCode, codeSize, &shader) || shader.stage != ShaderStage::Vertex) return kInvalidArg;
  std::vector<VertexElement> list;
  // The next free byte in each slot, used for appended elements.
  uint32_t nextOffset[16] = {};
  int slotClass[16];
  // -1 marks a slot not used yet; afterwards it holds 0 for per-vertex or 1 for per-instance.
  std::fill(std::begin(slotClass), std::end(slotClass), -1);
  for (uint32_t i = 0; i < count; ++i) {
    const InputElementDesc& e = elements[i];
    const FormatInfo* f = FindFormat(e.Format);
    if (!e.SemanticName || !f || !f->vertex || e.InputSlot >= 16) return kInvalidArg;
    const bool perInstance = e.InputSlotClass == InputClassification::PerInstance;
    if (!perInstance && e.InputSlotClass != InputClassification::PerVertex) return kInvalidArg;
    if (!perInstance && e.InstanceDataStepRate != 0) return kInvalidArg;
    if (perInstance && e.InstanceDataStepRate != 1) return kUnsupported;   // no divisors here
    // One slot is either per-vertex or per-instance, never both.
    if (slotClass[e.InputSlot] >= 0 && slotClass[e.InputSlot] != static_cast<int>(perInstance)) return kInvalidArg;
    slotClass[e.InputSlot] = perInstance;
    VertexElement v;
    // Names are normalised before being stored, so the duplicate check below compares them in one
    // form.
    v.semanticName = NormaliseSemantic(e.SemanticName);
    v.semanticIndex = e.SemanticIndex;
    v.format = e.Format;
    v.slot = e.InputSlot;
    // Appending places an element right after the previous one listed for its slot: elements of
    // 12, 12 and 8 bytes land at 0, 12 and 24.
    v.offset = e.AlignedByteOffset == kAppendAlignedElement ? nextOffset[e.InputSlot] : e.AlignedByteOffset;
    v.perInstance = perInstance;
    if (v.offset % 4 != 0 || v.offset > core_->properties.limits.maxVertexInputAttributeOffset) return kInvalidArg;
    // An explicit offset moves the counter as well, even backwards, so appending always follows
    // the last listed element, not the farthest.
    nextOffset[e.InputSlot] = v.offset + f->bytes;
    // The same semantic twice would leave it open which element feeds the shader input.
    for (const VertexElement& other : list)
      if (other.semanticName == v.semanticName && other.semanticIndex == v.semanticIndex) return kInvalidArg;
    list.push_back(std::move(v));
  }
  // A temporary layout made from a copy of the list, needed just for Find; its id 0 is never
  // handed out here.
  InputLayoutImpl candidate(list, 0);
  // Every input the shader reads must be supplied, with a matching kind of number.
  for (const ShaderInputInfo& input : shader.inputs) {
    const VertexElement* e = candidate.Find(input.semanticName, input.semanticIndex);
    if (!e) return kInvalidArg;
    // Component type 3 is float. Signed and unsigned integers are not told apart, only float
    // against integer.
    const bool shaderFloat = input.componentType == 3;
    // FindFormat cannot return null here, since the loop above accepted each element's format.
    const bool elementFloat = FindFormat(e->format)->componentType == 3;
    if (shaderFloat != elementFloat) return kInvalidArg;
  }
  *out = new InputLayoutImpl(std::move(list), core_->NextId());
  return kOk;
}

// Parses the code once, checks that it was compiled for the requested stage, and keeps the parsed
// info with the Vulkan module.
template <typename Impl, typename Iface>
Result DeviceImpl::MakeShader(ShaderStage stage, const void* code, size_t size, Iface** out) {
  if (!out) return kInvalidArg;
  *out = nullptr;
  if (diag::CreationFails()) return kFail;
  ShaderInfo info;
  if (!ParseShaderInfo(code, size, &info) || info.stage != stage) return kInvalidArg;
  // Geometry shaders are optional in Vulkan, so the feature has to be enabled on this device.
  if (stage == ShaderStage::Geometry && !core_->enabledFeatures.geometryShader) return kUnsupported;
  VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // The size is in bytes while spirv holds 32-bit words. pCode points into info, so info may be
  // moved into the wrapper only after the module exists.
  ci.codeSize = info.spirv.size() * 4;
  ci.pCode = info.spirv.data();
  VkShaderModule module = VK_NULL_HANDLE;
  if (vkCreateShaderModule(core_->device, &ci, nullptr, &module) != VK_SUCCESS) return kFail;
  *out = new Impl(core_, std::move(info), module, core_->NextId());
  return kOk;
}

Result DeviceImpl::CreateVertexShader(const void* code, size_t size, VertexShader** out) {
  return MakeShader<VsImpl>(ShaderStage::Vertex, code, size, out);
}
Result DeviceImpl::CreatePixelShader(const void* code, size_t size, PixelShader** out) {
  return MakeShader<PsImpl>(ShaderStage::Pixel, code, size, out);
}
Result DeviceImpl::CreateGeometryShader(const void* code, size_t size, GeometryShader** out) {
  return MakeShader<GsImpl>(ShaderStage::Geometry, code, size, out);
}
Result DeviceImpl::CreateComputeShader(const void* code, size_t size, ComputeShader** out) {
  return MakeShader<CsImpl>(ShaderStage::Compute, code, size, out);
}

// Predicts whether a texture would be within the limits without creating one. The reason goes to
// why, which may be null and is left alone on success.
bool TextureFits(Device* device, uint32_t width, uint32_t height, Format format, std::string* why) {
  const FormatInfo* f = FindFormat(format);
  auto* impl = dynamic_cast<DeviceImpl*>(device);
  if (!impl || !f || !f->texture) {
    if (why) *why = "no device or no texture format";
    return false;
  }
  const VulkanCore& core = *impl->core();
  const uint32_t maxSide = core.properties.limits.maxImageDimension2D;
  if (width > maxSide || height > maxSide) {
    if (why) *why = "this GPU's images are at most " + std::to_string(maxSide) + " texels a side";
    return false;
  }
  // Computed in 64 bits: 32768 x 32768 texels of 4 bytes are 2^32 bytes, which would wrap to 0 in
  // 32 bits.
  const uint64_t bytes = uint64_t(width) * height * f->bytes;
  // A limit of 0 switches this check off. The estimate counts texels only, not padding or
  // alignment the driver may add.
  if (core.maxAllocationBytes != 0 && bytes > core.maxAllocationBytes) {
    if (why)
      *why = "an image of " + std::to_string(f->bytes) + " bytes a texel would need " +
             std::to_string(bytes >> 20) + " MiB, and this GPU allocates at most " +
             std::to_string(core.maxAllocationBytes >> 20) + " MiB at once";
    return false;
  }
  return true;
}

}  // namespace gpu

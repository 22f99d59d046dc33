/*
 * Turns Direct3D-style descriptions into Vulkan objects. A creating call checks its arguments
 * through the diagnostics and validation helpers, makes the Vulkan object where one is needed, and
 * hands the caller a layer object wrapped around it; refusals go through one helper that nulls the
 * output. First contents of textures and device-only buffers are staged in the core's ring and
 * recorded into the immediate context's command stream, so creation and drawing share one recorder
 * and its order. The device also registers itself with the core for as long as it lives.
 */
#include "gpu/impl/DeviceImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/impl/Diagnostics.h"
#include "gpu/impl/Formats.h"
#include "gpu/impl/ShaderInfo.h"
#include "gpu/impl/Validation.h"

namespace gpu {

namespace {

// Every creating call ends a refusal here: no object, and the reason said.
template <typename T>
Result Refused(T** out, const char* call, Refusal reason) {
  // The pointer is tested because a missing out pointer can itself be the reason for the refusal.
  if (out) *out = nullptr;
  return diag::Refuse(call, reason);
}

// Picks one bit out of the filter code. For 0x10, shift 4 gives 1 and so linear, while shift 2
// gives 4, whose low bit is 0, and so nearest.
VkFilter MinMagFilter(uint32_t filter, int shift) {
  return (filter >> shift) & 1 ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}

VkSamplerAddressMode MapAddress(AddressMode m) {
  switch (m) {
    case AddressMode::Wrap:
      return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::Mirror:
      return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case AddressMode::Border:
      return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    // Clamp and any value not listed above end up here, so an odd mode still gives a valid
    // sampler.
    default:
      return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  }
}

VkCompareOp MapCompare(ComparisonFunc f) {
  switch (f) {
    case ComparisonFunc::Less:
      return VK_COMPARE_OP_LESS;
    case ComparisonFunc::Equal:
      return VK_COMPARE_OP_EQUAL;
    case ComparisonFunc::LessEqual:
      return VK_COMPARE_OP_LESS_OR_EQUAL;
    case ComparisonFunc::Greater:
      return VK_COMPARE_OP_GREATER;
    case ComparisonFunc::NotEqual:
      return VK_COMPARE_OP_NOT_EQUAL;
    case ComparisonFunc::GreaterEqual:
      return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case ComparisonFunc::Always:
      return VK_COMPARE_OP_ALWAYS;
    // Never shares this branch with values outside the enum, a zeroed description's among them if
    // zero names no function.
    default:
      return VK_COMPARE_OP_NEVER;
  }
}

// Vulkan has only fixed border colours; pick the nearest of the three.
VkBorderColor MapBorder(const float c[4]) {
  // Brightness is judged before alpha: {0.5, 0.5, 0.5, 0} sums to 1.5 and becomes opaque white,
  // although its alpha is 0. Only darker colours go on to the alpha test.
  if (c[0] + c[1] + c[2] >= 1.5f) return VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
  return c[3] >= 0.5f ? VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK : VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
}

}  // namespace

DeviceImpl::DeviceImpl(std::shared_ptr<VulkanCore> core, RefPtr<ImmediateContext> context)
    : core_(std::move(core)), context_(std::move(context)) {
  // Read through the member, since the parameter of nearly the same name has been moved from by
  // now.
  const VkPhysicalDeviceLimits& limits = core_->properties.limits;
  limits_.maxImageSide = limits.maxImageDimension2D;
  limits_.maxVertexAttributeOffset = limits.maxVertexInputAttributeOffset;
  // Taken from the features that were enabled on the device, not from those the GPU could offer,
  // because only enabled ones may be used.
  limits_.geometryShaders = core_->enabledFeatures.geometryShader;
  // A plain pointer without a reference, so the core does not keep the device alive; the
  // destructor has to clear it.
  core_->owner = this;
}

DeviceImpl::~DeviceImpl() {
  // Cleared first, so that nothing done during the teardown below can reach a half-destroyed
  // device through the core.
  core_->owner = nullptr;
  // Bindings hold references; dropping them lets every object go in order.
  if (context_) {
    // Recorded work is sent off before the bindings go, because it may still name the objects they
    // hold.
    context_->Flush();
    context_->ClearState();
    if (diag::ValidationRequested())
      for (const std::string& line : context_->skipped().Lines()) diag::Report(line);
  }
}

void DeviceImpl::GetImmediateContext(DeviceContext** out) {
  // A null out pointer is quietly ignored, as there is no result to report it with.
  if (!out) return;
  *out = context_.get();
  // The caller receives a reference of its own and has to release it; the device keeps the one it
  // holds.
  if (*out) (*out)->AddRef();
}

Result DeviceImpl::CreateTexture2D(const Texture2DDesc* desc, const SubresourceData* initialData, Texture2D** out) {
  constexpr const char* kCall = "CreateTexture2D";
  if (Refusal why = diag::BeginCreation(out != nullptr, desc != nullptr); why != Refusal::None)
    return Refused(out, kCall, why);
  // A separate pointer is needed because MakeTexture writes a TextureImpl*, not a Texture2D*. It
  // stays null on a refusal, so the copy into out is right either way.
  TextureImpl* t = nullptr;
  Result r = MakeTexture(kCall, *desc, initialData, &t);
  *out = t;
  return r;
}

// Checks the description, gathers usage flags, makes the image, and records an upload if there is
// data. It does not call BeginCreation itself, so CreateTexture2D must do that first. Here out has
// to be a real pointer, because it is written at once.
Result DeviceImpl::MakeTexture(const char* call, const Texture2DDesc& desc, const SubresourceData* initialData,
                               TextureImpl** out) {
  *out = nullptr;
  if (Refusal why = CheckTexture(desc, initialData, limits_); why != Refusal::None) return Refused(out, call, why);
  // The entry is used without a null test, so CheckTexture must refuse any format the table does
  // not know.
  const FormatInfo* f = FindFormat(desc.Format);
  const uint32_t bind = desc.BindFlags;
  // The size of a row with no padding, widened before the multiplication: 300 texels of 4 bytes
  // make 1200.
  const size_t rowBytes = static_cast<size_t>(desc.Width) * f->bytes;

  // Every depth format maps to the one the core chose for this device, so the Vulkan format can
  // differ from the one asked for. MakeView repeats this choice, and the two must stay the same.
  const VkFormat format = f->depth ? core_->depthFormat : f->vk;
  // The image gets the uses the texture was made for and no more: transfer
  // usage only for its upload and the copies its misc flags declare.
  const bool hasData = initialData && initialData->pSysMem;
  const bool copyable = diag::TexturesMadeCopyable();
  const bool copySource = copyable || (desc.MiscFlags & kMiscCopySource);
  const bool copyDestination = copyable || (desc.MiscFlags & kMiscCopyDestination);
  VkImageUsageFlags usage = 0;
  // Each usage bit is paired with the format feature it depends on. Add both together, or the
  // support test below will miss the new use.
  VkFormatFeatureFlags features = 0;
  if (copySource) {
    usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    features |= VK_FORMAT_FEATURE_TRANSFER_SRC_BIT;
  }
  // Initial data needs the transfer use even when the caller declared no copies. The flag kept on
  // the texture later still records only the declared ability, not this one upload.
  if (copyDestination || hasData) {
    usage |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    features |= VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
  }
  if (bind & kBindShaderResource) {
    usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    features |= VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
  }
  if (bind & kBindRenderTarget) {
    usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    features |= VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT;
  }
  if (bind & kBindUnorderedAccess) {
    usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    features |= VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT;
  }
  if (bind & kBindDepthStencil) {
    usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    features |= VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
  }
  // All features are asked for at once: a format that can be sampled but not rendered to is
  // refused if the description wants both.
  if (format == VK_FORMAT_UNDEFINED || !core_->FormatSupports(format, features))
    return Refused(out, call, Refusal::FormatNotOnDevice);

  VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  // Typeless textures are viewed as UNORM or sRGB; the image allows both.
  const VkFormat family[2] = {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_SRGB};
  VkImageFormatListCreateInfo list{VK_STRUCTURE_TYPE_IMAGE_FORMAT_LIST_CREATE_INFO};
  if (f->typeless) {
    // Mutable format permits views in the other format of the family. Extended usage permits the
    // image a use that only some of its view formats support, for instance storage through UNORM
    // but not through sRGB; MakeView then limits each view to its own use.
    ici.flags = VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT | VK_IMAGE_CREATE_EXTENDED_USAGE_BIT;
    list.viewFormatCount = 2;
    list.pViewFormats = family;
    // The list and the family array are locals that the create info only points at, so both must
    // live until CreateImage returns.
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
  if (!core_->CreateImage(ici, &image)) return Refused(out, call, Refusal::OutOfMemory);
  // From here on the RefPtr holds the texture, so the early returns in the upload below need no
  // cleanup of their own.
  RefPtr<TextureImpl> texture = RefPtr<TextureImpl>::Adopt(new TextureImpl(core_, desc, format, image));
  // These are the declared abilities, which can be narrower than the usage flags when the texture
  // has initial data.
  texture->copySource = copySource;
  texture->copyDestination = copyDestination;

  if (hasData) {
    // The upload goes into the command stream ahead of every use, its
    // staging in the ring until that submission is done: nothing waits.
    if (core_->lost) return Refused(out, call, Refusal::UploadFailed);
    RingSlice staging;
    // Rows are packed in staging, so the size leaves out the caller's pitch: 3 by 2 texels of 4
    // bytes take 24 bytes, even if the source pitch is 16.
    const VkDeviceSize size = static_cast<VkDeviceSize>(rowBytes) * desc.Height;
    // A copy's buffer offset is a multiple of both 4 and the texel size.
    if (!core_->ring->Allocate(size, 4 * f->bytes, &staging)) return Refused(out, call, Refusal::OutOfMemory);
    // Source rows lie SysMemPitch apart and staging rows rowBytes apart. With 12-byte rows and a
    // pitch of 16, row 2 is read at 32 and written at 24. One big copy would carry the padding
    // along and shift the later rows.
    for (uint32_t y = 0; y < desc.Height; ++y)
      std::memcpy(staging.data + y * rowBytes,
                  static_cast<const uint8_t*>(initialData->pSysMem) + static_cast<size_t>(y) * initialData->SysMemPitch,
                  rowBytes);
    CommandRecorder& stream = recorder();
    // Copy commands are not allowed inside a rendering scope, so the stream has to leave one
    // before anything is recorded.
    VkCommandBuffer cb = stream.OutsideRendering();
    // The copy names the transfer destination layout, so the transition must be requested and
    // flushed ahead of it.
    stream.UseTexture(texture.get(), ImageUse::CopyDestination);
    stream.FlushBarriers();
    // Row length and image height stay zero, which tells Vulkan that the rows are tightly packed,
    // just as the loop above wrote them.
    VkBufferImageCopy region{};
    region.bufferOffset = staging.offset;
    region.imageSubresource = {texture->aspect(), 0, 0, 1};
    region.imageExtent = {desc.Width, desc.Height, 1};
    vkCmdCopyBufferToImage(cb, staging.buffer, image.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    stream.Recorded();
  }
  // One reference for the caller, as the local RefPtr releases its own on return.
  texture->AddRef();
  *out = texture.get();
  return kOk;
}

Result DeviceImpl::CreateBuffer(const BufferDesc* desc, const SubresourceData* initialData, Buffer** out) {
  constexpr const char* kCall = "CreateBuffer";
  if (Refusal why = diag::BeginCreation(out != nullptr, desc != nullptr); why != Refusal::None)
    return Refused(out, kCall, why);
  const BufferDesc& d = *desc;
  if (Refusal why = CheckBuffer(d, initialData); why != Refusal::None) return Refused(out, kCall, why);
  VkBufferUsageFlags usage = 0;
  if (d.BindFlags & kBindVertexBuffer) usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (d.BindFlags & kBindIndexBuffer) usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (d.BindFlags & kBindConstantBuffer) usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  // Only dynamic and staging buffers are ever touched by the CPU after
  // creation; every other one lives in device-only memory and gets its
  // first contents through the command stream.
  const MemoryUse use = d.Usage == Usage::Dynamic             ? MemoryUse::PerFrame
                        : d.Usage != Usage::Staging           ? MemoryUse::DeviceOnly
                        : (d.CPUAccessFlags & kCpuAccessRead) ? MemoryUse::ReadBack
                                                              : MemoryUse::Staging;
  VulkanBuffer buffer;
  if (!core_->CreateBuffer(d.ByteWidth, usage, &buffer, use)) return Refused(out, kCall, Refusal::OutOfMemory);
  // Memory the CPU can see is written straight through the mapping; only device-only memory needs
  // the command stream. Either way the contents are defined, with zeros when no data was given,
  // and given data must hold at least ByteWidth bytes.
  if (use != MemoryUse::DeviceOnly) {
    if (initialData && initialData->pSysMem)
      std::memcpy(buffer.mapped, initialData->pSysMem, d.ByteWidth);
    else
      std::memset(buffer.mapped, 0, d.ByteWidth);
  } else if (!UploadToBuffer(buffer, initialData ? initialData->pSysMem : nullptr, d.ByteWidth)) {
    // No BufferImpl owns the buffer yet, so it has to be destroyed by hand.
    core_->DestroyBuffer(&buffer);
    // The upload reports only false; the lost flag tells a dead device from a ring without room.
    return Refused(out, kCall, core_->lost ? Refusal::UploadFailed : Refusal::OutOfMemory);
  }
  *out = new BufferImpl(core_, d, buffer);
  return kOk;
}

// Works in two steps, a copy or fill and then a barrier, both recorded in the shared stream. A
// false return comes before any copy, so the caller may destroy the buffer at once.
bool DeviceImpl::UploadToBuffer(const VulkanBuffer& buffer, const void* data, uint32_t size) {
  if (core_->lost) return false;
  CommandRecorder& stream = recorder();
  // Remembers which stage does the writing, as fills count as clears and uploads as copies. The
  // barrier has to wait on the right one.
  VkPipelineStageFlags2 wrote = VK_PIPELINE_STAGE_2_CLEAR_BIT;
  if (data) {
    // The bytes wait in the ring until the submission that copies them is done.
    RingSlice staging;
    // Room is taken before the copy is recorded, so a full ring leaves no copy half made.
    if (!core_->ring->Allocate(size, 4, &staging)) return false;
    std::memcpy(staging.data, data, size);
    VkBufferCopy region{staging.offset, 0, size};
    vkCmdCopyBuffer(stream.OutsideRendering(), staging.buffer, buffer.buffer, 1, &region);
    wrote = VK_PIPELINE_STAGE_2_COPY_BIT;
  } else {
    // Buffers start as zeros, as Direct3D's do.
    vkCmdFillBuffer(stream.OutsideRendering(), buffer.buffer, 0, VK_WHOLE_SIZE, 0);
  }
  // The new contents are ready for every way a static buffer is read: as
  // vertices, indices or constants, or as the source of a copy.
  VkMemoryBarrier2 ready{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
  // Both kinds of write use the transfer access bit; only the stage differs.
  ready.srcStageMask = wrote;
  ready.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
  // A way of reading that is added to static buffers must be added to these stages and to the
  // access mask below, or it could see old contents.
  ready.dstStageMask = VK_PIPELINE_STAGE_2_VERTEX_ATTRIBUTE_INPUT_BIT | VK_PIPELINE_STAGE_2_INDEX_INPUT_BIT |
                       VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_GEOMETRY_SHADER_BIT |
                       VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT |
                       VK_PIPELINE_STAGE_2_COPY_BIT;
  ready.dstAccessMask = VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_2_INDEX_READ_BIT |
                        VK_ACCESS_2_UNIFORM_READ_BIT | VK_ACCESS_2_TRANSFER_READ_BIT;
  VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
  di.memoryBarrierCount = 1;
  di.pMemoryBarriers = &ready;
  // A global memory barrier covers this buffer without naming it. It too is recorded outside
  // rendering, where such a barrier is allowed.
  vkCmdPipelineBarrier2(stream.OutsideRendering(), &di);
  stream.Recorded();
  return true;
}

// Shared body of the four view calls. It settles the format from the description and the texture,
// makes a view of the single mip and layer MakeTexture gives an image, and wraps it in Impl. Iface
// is the public type the caller's pointer has.
template <typename Impl, typename Iface, typename ViewDesc>
Result DeviceImpl::MakeView(const char* call, Resource* resource, const ViewDesc* desc, uint32_t bindFlag,
                            VkImageUsageFlags usage, Iface** out) {
  // The description's own fields are judged before the creation is counted.
  if (Refusal why = CheckViewDesc(desc); why != Refusal::None) return Refused(out, call, why);
  if (Refusal why = diag::BeginCreation(out != nullptr); why != Refusal::None) return Refused(out, call, why);
  // Gives null for a null resource and for one that is not a texture, so CheckView must be ready
  // to refuse a null.
  auto* t = dynamic_cast<TextureImpl*>(resource);
  Format resolved;
  // A missing description passes as an unknown format; CheckView fills in resolved, which is read
  // only after it accepts.
  if (Refusal why = CheckView(t, desc ? desc->Format : kFormatUnknown, bindFlag, &resolved); why != Refusal::None)
    return Refused(out, call, why);
  const FormatInfo* f = FindFormat(resolved);
  const VkFormat format = f->depth ? core_->depthFormat : f->vk;
  // Without this a view inherits every use of the image. An sRGB view of a typeless image made for
  // storage as well would then claim a use its format may not support.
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
  if (vkCreateImageView(core_->device, &vci, nullptr, &view) != VK_SUCCESS)
    return Refused(out, call, Refusal::OutOfMemory);
  // Anything other than the three flags named counts as depth-stencil, so a new bind flag needs a
  // case of its own.
  const ViewKind kind = bindFlag == kBindShaderResource    ? ViewKind::ShaderResource
                        : bindFlag == kBindRenderTarget    ? ViewKind::RenderTarget
                        : bindFlag == kBindUnorderedAccess ? ViewKind::UnorderedAccess
                                                           : ViewKind::DepthStencil;
  *out = new Impl(core_, t, view, format, kind);
  return kOk;
}

// In these four wrappers the bind flag and the Vulkan usage have to name the same use: the flag is
// checked and sets the view kind, while the usage limits the Vulkan view.
Result DeviceImpl::CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                            ShaderResourceView** out) {
  return MakeView<SrvImpl>("CreateShaderResourceView", resource, desc, kBindShaderResource, VK_IMAGE_USAGE_SAMPLED_BIT,
                           out);
}

Result DeviceImpl::CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc,
                                          RenderTargetView** out) {
  return MakeView<RtvImpl>("CreateRenderTargetView", resource, desc, kBindRenderTarget,
                           VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, out);
}

Result DeviceImpl::CreateUnorderedAccessView(Resource* resource, const UnorderedAccessViewDesc* desc,
                                             UnorderedAccessView** out) {
  return MakeView<UavImpl>("CreateUnorderedAccessView", resource, desc, kBindUnorderedAccess,
                           VK_IMAGE_USAGE_STORAGE_BIT, out);
}

Result DeviceImpl::CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc,
                                          DepthStencilView** out) {
  return MakeView<DsvImpl>("CreateDepthStencilView", resource, desc, kBindDepthStencil,
                           VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, out);
}

Result DeviceImpl::CreateSamplerState(const SamplerDesc* desc, SamplerState** out) {
  constexpr const char* kCall = "CreateSamplerState";
  if (Refusal why = diag::BeginCreation(out != nullptr, desc != nullptr); why != Refusal::None)
    return Refused(out, kCall, why);
  const uint32_t filter = static_cast<uint32_t>(desc->Filter);
  // Bit 6 marks anisotropic filtering and overrides the separate bits, making all three filters
  // linear. It still does so where the device has no anisotropy enabled, which leaves plain
  // trilinear filtering.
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
  // Vulkan demands a bias within the device's limit, so larger values are cut: with a limit of 15,
  // a bias of 20 becomes 15.
  sci.mipLodBias = std::clamp(desc->MipLODBias, -maxBias, maxBias);
  sci.anisotropyEnable = anisotropic && core_->enabledFeatures.samplerAnisotropy;
  // A MaxAnisotropy of 0 is raised to 1, the least Vulkan accepts when anisotropy is on.
  sci.maxAnisotropy =
      std::clamp(static_cast<float>(desc->MaxAnisotropy), 1.0f, core_->properties.limits.maxSamplerAnisotropy);
  // Bit 7 asks for a comparison sampler. The function is mapped regardless, but has no effect
  // while this is off.
  sci.compareEnable = (filter & 0x80) != 0;
  sci.compareOp = MapCompare(desc->ComparisonFunc);
  sci.minLod = std::max(0.0f, desc->MinLOD);
  // Vulkan requires maxLod to be no less than minLod. A MinLOD of 2 with a MaxLOD of 1 gives 2 for
  // both, and a huge MaxLOD is cut to the constant that means no clamp.
  sci.maxLod = std::max(sci.minLod, std::min(desc->MaxLOD, VK_LOD_CLAMP_NONE));
  sci.borderColor = MapBorder(desc->BorderColor);
  VkSampler sampler = VK_NULL_HANDLE;
  if (vkCreateSampler(core_->device, &sci, nullptr, &sampler) != VK_SUCCESS)
    return Refused(out, kCall, Refusal::OutOfMemory);
  *out = new SamplerImpl(core_, sampler);
  return kOk;
}

Result DeviceImpl::CreateRasterizerState(const RasterizerDesc* desc, RasterizerState** out) {
  constexpr const char* kCall = "CreateRasterizerState";
  if (Refusal why = diag::BeginCreation(out != nullptr, desc != nullptr); why != Refusal::None)
    return Refused(out, kCall, why);
  // No Vulkan object is made for this state; the checked description and a fresh id are all the
  // object gets.
  if (Refusal why = CheckRasterizer(*desc); why != Refusal::None) return Refused(out, kCall, why);
  *out = new RasterizerImpl(*desc, core_->NextId());
  return kOk;
}

Result DeviceImpl::CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* shaderCode,
                                     size_t codeSize, InputLayout** out) {
  constexpr const char* kCall = "CreateInputLayout";
  if (Refusal why = diag::BeginCreation(out != nullptr); why != Refusal::None) return Refused(out, kCall, why);
  // Filled by CheckInputLayout, which sees the elements and the shader code together, then moved
  // into the layout.
  std::vector<VertexElement> list;
  if (Refusal why = CheckInputLayout(elements, count, shaderCode, codeSize, limits_, &list); why != Refusal::None)
    return Refused(out, kCall, why);
  *out = new InputLayoutImpl(std::move(list), core_->NextId());
  return kOk;
}

// Shared body of the shader calls. CheckShader judges the code for the given stage and fills info,
// and the module is built from the SPIR-V found there, not from the caller's bytes.
template <typename Impl, typename Iface>
Result DeviceImpl::MakeShader(const char* call, ShaderStage stage, const void* code, size_t size, Iface** out) {
  if (Refusal why = diag::BeginCreation(out != nullptr); why != Refusal::None) return Refused(out, call, why);
  ShaderInfo info;
  if (Refusal why = CheckShader(stage, code, size, limits_, &info); why != Refusal::None)
    return Refused(out, call, why);
  VkShaderModuleCreateInfo ci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // Vulkan wants bytes while the vector holds 32-bit words, so 300 words give 1200.
  ci.codeSize = info.spirv.size() * 4;
  // Points into info, so info may be moved into the shader object only after the module has been
  // created.
  ci.pCode = info.spirv.data();
  VkShaderModule module = VK_NULL_HANDLE;
  if (vkCreateShaderModule(core_->device, &ci, nullptr, &module) != VK_SUCCESS)
    return Refused(out, call, Refusal::ShaderModuleFailed);
  *out = new Impl(core_, std::move(info), module, core_->NextId());
  return kOk;
}

Result DeviceImpl::CreateVertexShader(const void* code, size_t size, VertexShader** out) {
  return MakeShader<VsImpl>("CreateVertexShader", ShaderStage::Vertex, code, size, out);
}
Result DeviceImpl::CreatePixelShader(const void* code, size_t size, PixelShader** out) {
  return MakeShader<PsImpl>("CreatePixelShader", ShaderStage::Pixel, code, size, out);
}
Result DeviceImpl::CreateGeometryShader(const void* code, size_t size, GeometryShader** out) {
  return MakeShader<GsImpl>("CreateGeometryShader", ShaderStage::Geometry, code, size, out);
}
Result DeviceImpl::CreateComputeShader(const void* code, size_t size, ComputeShader** out) {
  return MakeShader<CsImpl>("CreateComputeShader", ShaderStage::Compute, code, size, out);
}

// Asks whether a texture could be made, without making one. A true answer covers only side length
// and allocation size, so creation can still fail, for example when memory is full. The reason is
// written only on false, and why may be null.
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
  // Counted in 64 bits: 32768 by 32768 texels of 4 bytes is 2^32, which would wrap to 0 in 32
  // bits.
  const uint64_t bytes = uint64_t(width) * height * f->bytes;
  // A limit of zero means that none is known, and the test is skipped.
  if (core.maxAllocationBytes != 0 && bytes > core.maxAllocationBytes) {
    if (why)
      *why = "an image of " + std::to_string(f->bytes) + " bytes a texel would need " + std::to_string(bytes >> 20) +
             " MiB, and this GPU allocates at most " + std::to_string(core.maxAllocationBytes >> 20) + " MiB at once";
    return false;
  }
  return true;
}

}  // namespace gpu

namespace gpu {

// Adds the recorder's counts to those of the core's timeline. A null device, or one that is not a
// DeviceImpl, gives empty counts.
QueueCounts GetQueueCounts(Device* device) {
  auto* impl = dynamic_cast<DeviceImpl*>(device);
  if (!impl) return {};
  QueueCounts counts = impl->core()->timeline.counts();
  // The recorder is reached through the context, so the context must be tested first.
  if (impl->context()) impl->recorder().AddCounts(&counts);
  return counts;
}

}  // namespace gpu

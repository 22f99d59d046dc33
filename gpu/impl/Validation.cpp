/*
 * Compares descriptions with fixed rules and device limits, returning at the first mismatch, so
 * the order of the tests decides which refusal a description with several faults gets. Later tests
 * also lean on earlier ones, as when a format must be found before its size is used. The input
 * layout check is the longest path: it parses the shader, resolves the elements in turn through
 * shared per-slot state, then matches the result against the shader's inputs.
 */
#include "gpu/impl/Validation.h"

#include <algorithm>
#include <iterator>

namespace gpu {

Refusal CheckTexture(const Texture2DDesc& desc, const SubresourceData* initialData, const DeviceLimits& limits) {
  const FormatInfo* f = FindFormat(desc.Format);
  if (!f || !f->texture) return Refusal::UnknownTextureFormat;
  if (desc.Width == 0 || desc.Height == 0) return Refusal::EmptyTexture;
  if (desc.Width > limits.maxImageSide || desc.Height > limits.maxImageSide) return Refusal::TextureTooLarge;
  if (desc.MipLevels != 1) return Refusal::MipLevels;
  if (desc.ArraySize != 1) return Refusal::ArraySlices;
  if (desc.SampleDesc.Count != 1 || desc.SampleDesc.Quality != 0) return Refusal::Multisampled;
  if (desc.Usage == Usage::Dynamic || desc.Usage == Usage::Staging) return Refusal::TextureCpuAccess;
  const uint32_t bind = desc.BindFlags;
  const uint32_t textureBinds = kBindShaderResource | kBindRenderTarget | kBindDepthStencil | kBindUnorderedAccess;
  // Catches bits outside the four texture bindings, buffer bindings among them; 0 passes here and
  // is judged further down, once the copy flags and the data are known.
  if (bind & ~textureBinds) return Refusal::TextureBufferBinding;
  const bool depthBind = (bind & kBindDepthStencil) != 0;
  // A depth format and the depth binding require each other. The third test can then assume a
  // depth format is bound as depth and only has to rule out other uses beside it.
  if (f->depth && !depthBind) return Refusal::DepthFormatNotBoundAsDepth;
  if (!f->depth && depthBind) return Refusal::DepthBindingOfColourFormat;
  if (f->depth && (bind & (kBindShaderResource | kBindRenderTarget | kBindUnorderedAccess)))
    return Refusal::DepthAlsoBoundOtherwise;
  if ((bind & kBindUnorderedAccess) && desc.Format == kFormatR8G8B8A8UnormSrgb) return Refusal::SrgbUnorderedAccess;
  if (desc.MiscFlags & ~(kMiscCopySource | kMiscCopyDestination)) return Refusal::UnknownMiscFlags;
  // A SubresourceData whose pSysMem is null counts as no data at all.
  const bool hasData = initialData && initialData->pSysMem;
  if (desc.Usage == Usage::Immutable && !hasData) return Refusal::ImmutableWithoutData;
  // Immutable contents come only from the initial data, so render target, depth, unordered access
  // and copy destination uses are all refused.
  if (desc.Usage == Usage::Immutable && (bind & ~kBindShaderResource)) return Refusal::ImmutableBoundForWriting;
  if (desc.Usage == Usage::Immutable && (desc.MiscFlags & kMiscCopyDestination))
    return Refusal::ImmutableCopyDestination;
  // One use is enough to pass: a binding, either copy flag, or initial data.
  if (bind == 0 && !(desc.MiscFlags & (kMiscCopySource | kMiscCopyDestination)) && !hasData)
    return Refusal::TextureUsedNowhere;
  if (hasData && f->depth) return Refusal::InitialDataForDepth;
  // A row 100 texels wide at 4 bytes each needs a pitch of at least 400; 399 is refused. Widening
  // before multiplying keeps the product from wrapping at 32 bits where size_t is 64 bits.
  if (hasData && initialData->SysMemPitch < static_cast<size_t>(desc.Width) * f->bytes)
    return Refusal::RowPitchTooSmall;
  return Refusal::None;
}

Refusal CheckBuffer(const BufferDesc& d, const SubresourceData* initialData) {
  if (d.ByteWidth == 0) return Refusal::EmptyBuffer;
  if (d.BindFlags & ~(kBindVertexBuffer | kBindIndexBuffer | kBindConstantBuffer)) return Refusal::BufferTextureBinding;
  // Direct3D's rules: constant buffers in whole 16-byte registers up to 64 KiB,
  // dynamic buffers writable by the CPU, staging buffers bound nowhere.
  if ((d.BindFlags & kBindConstantBuffer) && d.ByteWidth % 16 != 0) return Refusal::ConstantsNotWholeRegisters;
  // The limit is inclusive: 65536 bytes pass, and the next whole register, 65552, is refused.
  if ((d.BindFlags & kBindConstantBuffer) && d.ByteWidth > 65536) return Refusal::ConstantsTooLarge;
  if (d.Usage == Usage::Dynamic && !(d.CPUAccessFlags & kCpuAccessWrite)) return Refusal::DynamicNotWritable;
  if (d.Usage == Usage::Staging && d.BindFlags != 0) return Refusal::StagingBound;
  if (d.Usage == Usage::Staging && d.CPUAccessFlags == 0) return Refusal::StagingWithoutCpuAccess;
  // Staging buffers are the exception because the tests above require them to have no binding.
  if (d.Usage != Usage::Staging && d.BindFlags == 0) return Refusal::BoundNowhere;
  if (d.Usage == Usage::Immutable && (!initialData || !initialData->pSysMem)) return Refusal::ImmutableWithoutData;
  return Refusal::None;
}

Refusal CheckViewDesc(const ShaderResourceViewDesc* desc) {
  // UINT32_MAX asks for all mips from the first one on, which is the same as 1 here, since
  // CheckTexture accepts only single-mip textures.
  if (desc && (desc->MostDetailedMip != 0 || (desc->MipLevels != 1 && desc->MipLevels != UINT32_MAX)))
    return Refusal::ViewMips;
  return Refusal::None;
}

Refusal CheckViewDesc(const RenderTargetViewDesc* desc) {
  return desc && desc->MipSlice != 0 ? Refusal::ViewMips : Refusal::None;
}

Refusal CheckViewDesc(const UnorderedAccessViewDesc* desc) {
  return desc && desc->MipSlice != 0 ? Refusal::ViewMips : Refusal::None;
}

Refusal CheckViewDesc(const DepthStencilViewDesc* desc) {
  if (desc && desc->MipSlice != 0) return Refusal::ViewMips;
  if (desc && desc->Flags != 0) return Refusal::DepthViewFlags;
  return Refusal::None;
}

Refusal CheckView(const TextureImpl* texture, Format viewFormat, uint32_t bindFlag, Format* resolved) {
  if (!texture) return Refusal::NotATexture;
  if (!(texture->desc().BindFlags & bindFlag)) return Refusal::TextureNotBoundForView;
  if (!ResolveViewFormat(texture->desc().Format, viewFormat, resolved)) return Refusal::ViewFormat;
  // Tests the resolved format rather than viewFormat, which may be kFormatUnknown and stand for
  // the texture's own. *resolved has already been written when this refuses.
  if (bindFlag == kBindUnorderedAccess && *resolved == kFormatR8G8B8A8UnormSrgb) return Refusal::SrgbUnorderedAccess;
  return Refusal::None;
}

Refusal CheckCopy(const TextureImpl* destination, const TextureImpl* source) {
  // With both textures at fault, the source is the one reported; a null side is skipped.
  if (source && !source->copySource) return Refusal::NotACopySource;
  if (destination && !destination->copyDestination) return Refusal::NotACopyDestination;
  return Refusal::None;
}

Refusal CheckRasterizer(const RasterizerDesc& desc) {
  if (desc.FillMode != FillMode::Solid && desc.FillMode != FillMode::Wireframe) return Refusal::FillMode;
  if (desc.CullMode != CullMode::None && desc.CullMode != CullMode::Front && desc.CullMode != CullMode::Back)
    return Refusal::CullMode;
  return Refusal::None;
}

namespace {

// Sizes the per-slot arrays, so the InputSlot range test in CheckElement must come before either
// array is indexed.
constexpr uint32_t kInputSlots = 16;

// One element against the rules that concern it alone and the slots so far;
// fills in `v` and moves the slot's next offset on.
Refusal CheckElement(const InputElementDesc& e, const DeviceLimits& limits, int slotClass[kInputSlots],
                     uint32_t nextOffset[kInputSlots], VertexElement* v) {
  const FormatInfo* f = FindFormat(e.Format);
  // Must come before NormaliseSemantic is handed the name.
  if (!e.SemanticName) return Refusal::NoSemanticName;
  if (!f || !f->vertex) return Refusal::VertexFormat;
  if (e.InputSlot >= kInputSlots) return Refusal::InputSlotPast15;
  const bool perInstance = e.InputSlotClass == InputClassification::PerInstance;
  if (!perInstance && e.InputSlotClass != InputClassification::PerVertex) return Refusal::Classification;
  if (!perInstance && e.InstanceDataStepRate != 0) return Refusal::PerVertexStepRate;
  if (perInstance && e.InstanceDataStepRate != 1) return Refusal::InstanceStepRate;  // no divisors here
  // One slot is either per-vertex or per-instance, never both.
  if (slotClass[e.InputSlot] >= 0 && slotClass[e.InputSlot] != static_cast<int>(perInstance))
    return Refusal::SlotBothClasses;
  // Stores 0 for per-vertex and 1 for per-instance; a negative entry means no element has claimed
  // the slot yet.
  slotClass[e.InputSlot] = perInstance;
  v->semanticName = NormaliseSemantic(e.SemanticName);
  v->semanticIndex = e.SemanticIndex;
  v->format = e.Format;
  v->slot = e.InputSlot;
  // Appending continues from the last element handled in the same slot. After a 12-byte element at
  // offset 0 the next goes to 12; after an explicit offset of 32 with 8 bytes it goes to 40.
  v->offset = e.AlignedByteOffset == kAppendAlignedElement ? nextOffset[e.InputSlot] : e.AlignedByteOffset;
  v->perInstance = perInstance;
  if (v->offset % 4 != 0 || v->offset > limits.maxVertexAttributeOffset) return Refusal::ElementOffset;
  nextOffset[e.InputSlot] = v->offset + f->bytes;
  return Refusal::None;
}

}  // namespace

Refusal CheckInputLayout(const InputElementDesc* elements, uint32_t count, const void* shaderCode, size_t codeSize,
                         const DeviceLimits& limits, std::vector<VertexElement>* resolved) {
  if (!elements || count == 0) return Refusal::NoElements;
  if (count > 32) return Refusal::TooManyElements;
  ShaderInfo shader;
  // Parsing has to succeed before the stage is read, as `shader` is filled in by the call.
  if (!ParseShaderInfo(shaderCode, codeSize, &shader) || shader.stage != ShaderStage::Vertex)
    return Refusal::LayoutCodeNotVertexShader;
  std::vector<VertexElement> list;
  uint32_t nextOffset[kInputSlots] = {};
  int slotClass[kInputSlots];
  std::fill(std::begin(slotClass), std::end(slotClass), -1);
  for (uint32_t i = 0; i < count; ++i) {
    VertexElement v;
    if (Refusal r = CheckElement(elements[i], limits, slotClass, nextOffset, &v); r != Refusal::None) return r;
    // Compares normalised names, so two spellings that normalise alike count as duplicates even
    // when they sit in different slots.
    for (const VertexElement& other : list)
      if (other.semanticName == v.semanticName && other.semanticIndex == v.semanticIndex)
        return Refusal::DuplicateSemantic;
    list.push_back(std::move(v));
  }
  // The list is passed without a move because it is still needed for *resolved, which is written
  // only when the whole check succeeds.
  InputLayoutImpl candidate(list, 0);
  // Every input the shader reads must be supplied, with a matching kind of number.
  for (const ShaderInputInfo& input : shader.inputs) {
    const VertexElement* e = candidate.Find(input.semanticName, input.semanticIndex);
    if (!e) return Refusal::ShaderInputMissing;
    // Only float against non-float is told apart: component type 3 must meet 3, while two
    // different non-float types pass. Elements that the shader does not read are not looked at
    // here.
    const bool shaderFloat = input.componentType == 3;
    // FindFormat cannot return null here, since CheckElement refused elements whose format it did
    // not find.
    const bool elementFloat = FindFormat(e->format)->componentType == 3;
    if (shaderFloat != elementFloat) return Refusal::ShaderInputNumberKind;
  }
  *resolved = std::move(list);
  return Refusal::None;
}

Refusal CheckShader(ShaderStage stage, const void* code, size_t size, const DeviceLimits& limits, ShaderInfo* info) {
  // *info is filled in before the stage and geometry tests, so a caller may find it written even
  // when the shader is refused.
  if (!ParseShaderInfo(code, size, info)) return Refusal::NotCompiledCode;
  if (info->stage != stage) return Refusal::WrongStage;
  if (stage == ShaderStage::Geometry && !limits.geometryShaders) return Refusal::NoGeometryShaders;
  return Refusal::None;
}

}  // namespace gpu

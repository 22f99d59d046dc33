// The validation passes: one per kind of description, each checking the rules
// Direct3D 11 applies (and the few this layer adds) in a fixed order and
// naming the first one broken. They need nothing of a device but its limits,
// so a description can be judged before anything is made.
#pragma once

#include "gpu/impl/Private.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gpu/impl/Formats.h"
#include "gpu/Gpu.h"
#include "gpu/impl/Refusal.h"
#include "gpu/impl/Resources.h"
#include "gpu/impl/ShaderInfo.h"

namespace gpu {

// What of the device the passes read.
struct DeviceLimits {
  uint32_t maxImageSide = 0;
  uint32_t maxVertexAttributeOffset = 0;
  bool geometryShaders = false;
};

Refusal CheckTexture(const Texture2DDesc& desc, const SubresourceData* initialData, const DeviceLimits& limits);
Refusal CheckBuffer(const BufferDesc& desc, const SubresourceData* initialData);

// The view descriptions' own fields; a null description is the whole texture.
Refusal CheckViewDesc(const ShaderResourceViewDesc* desc);
Refusal CheckViewDesc(const RenderTargetViewDesc* desc);
Refusal CheckViewDesc(const UnorderedAccessViewDesc* desc);
Refusal CheckViewDesc(const DepthStencilViewDesc* desc);
// A view of `viewFormat` for `bindFlag` on `texture`; the format it resolves
// to (the texture's own for kFormatUnknown) in *resolved.
Refusal CheckView(const TextureImpl* texture, Format viewFormat, uint32_t bindFlag, Format* resolved);

// A copy, blit or read-back between textures (either may be null: a
// read-back has no destination texture) against the copies each was made for.
Refusal CheckCopy(const TextureImpl* destination, const TextureImpl* source);

Refusal CheckRasterizer(const RasterizerDesc& desc);

// The elements against the vertex shader in `shaderCode`; on success the
// layout's elements, offsets resolved, in *elements.
Refusal CheckInputLayout(const InputElementDesc* elements, uint32_t count, const void* shaderCode, size_t codeSize,
                         const DeviceLimits& limits, std::vector<VertexElement>* resolved);

// Code for `stage`; on success what it carries in *info.
Refusal CheckShader(ShaderStage stage, const void* code, size_t size, const DeviceLimits& limits, ShaderInfo* info);

}  // namespace gpu

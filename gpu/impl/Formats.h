// DXGI format numbers to Vulkan formats, and what each may be used for.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

#include <cstdint>

#include "gpu/Gpu.h"

namespace gpu {

struct FormatInfo {
  Format format = kFormatUnknown;
  VkFormat vk = VK_FORMAT_UNDEFINED;  // for typeless: the format the image is created with
  uint32_t bytes = 0;                 // per texel or per vertex element
  bool texture = false;               // may be a texture's format
  bool vertex = false;                // may be a vertex element's format
  bool typeless = false;
  bool depth = false;
  uint32_t componentType = 3;  // 1 uint, 2 sint, 3 float (normalised counts as float)
};

// Null for formats this layer does not know.
const FormatInfo* FindFormat(Format format);

// May a view of `viewFormat` be made on a texture of `textureFormat`?
// Resolves kFormatUnknown to the texture's own format; typeless textures need
// a typed view of their family.
bool ResolveViewFormat(Format textureFormat, Format viewFormat, Format* resolved);

bool HasStencil(VkFormat format);

}  // namespace gpu

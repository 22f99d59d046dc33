/*
 * Answers format questions from a constant table and a few fixed rules. FindFormat searches the
 * table and returns a pointer into it, valid for the whole run. The other two functions work from
 * their arguments alone, so no call depends on an earlier one.
 */
#include "gpu/impl/Formats.h"

namespace gpu {

namespace {

// Values are positional and follow FormatInfo's member order. Two rows share
// VK_FORMAT_R8G8B8A8_UNORM, so a VkFormat does not identify a row.
const FormatInfo kFormats[] = {
    // format                       vk                              bytes tex    vertex typeless depth type
    {kFormatR32G32B32A32Float, VK_FORMAT_R32G32B32A32_SFLOAT, 16, true, true, false, false, 3},
    {kFormatR32G32B32Float, VK_FORMAT_R32G32B32_SFLOAT, 12, false, true, false, false, 3},
    {kFormatR32G32Float, VK_FORMAT_R32G32_SFLOAT, 8, false, true, false, false, 3},
    {kFormatR8G8B8A8Typeless, VK_FORMAT_R8G8B8A8_UNORM, 4, true, false, true, false, 3},
    {kFormatR8G8B8A8Unorm, VK_FORMAT_R8G8B8A8_UNORM, 4, true, true, false, false, 3},
    {kFormatR8G8B8A8UnormSrgb, VK_FORMAT_R8G8B8A8_SRGB, 4, true, false, false, false, 3},
    {kFormatR32Float, VK_FORMAT_R32_SFLOAT, 4, true, true, false, false, 3},
    {kFormatR32Uint, VK_FORMAT_R32_UINT, 4, false, true, false, false, 1},
    // The device picks the real depth format; D24S8 is only the first choice.
    {kFormatD24UnormS8Uint, VK_FORMAT_D24_UNORM_S8_UINT, 4, true, false, false, true, 3},
    {kFormatR16Uint, VK_FORMAT_R16_UINT, 2, false, false, false, false, 1},
};

}  // namespace

const FormatInfo* FindFormat(Format format) {
  for (const FormatInfo& f : kFormats)
    if (f.format == format) return &f;
  return nullptr;
}

bool ResolveViewFormat(Format textureFormat, Format viewFormat, Format* resolved) {
  if (textureFormat == kFormatR8G8B8A8Typeless) {
    // kFormatUnknown is refused here as well, since a typeless texture has no typed format to fall
    // back on.
    if (viewFormat != kFormatR8G8B8A8Unorm && viewFormat != kFormatR8G8B8A8UnormSrgb) return false;
    *resolved = viewFormat;
    return true;
  }
  // Typed textures take no other view, so an sRGB view of a kFormatR8G8B8A8Unorm texture is
  // refused and *resolved stays untouched.
  if (viewFormat != kFormatUnknown && viewFormat != textureFormat) return false;
  *resolved = textureFormat;
  return true;
}

bool HasStencil(VkFormat format) {
  return format == VK_FORMAT_D24_UNORM_S8_UINT || format == VK_FORMAT_D32_SFLOAT_S8_UINT ||
         format == VK_FORMAT_D16_UNORM_S8_UINT || format == VK_FORMAT_S8_UINT;
}

}  // namespace gpu

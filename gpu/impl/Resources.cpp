/*
 * Ties the lifetime of textures and buffers to the GPU's use of them, and matches vertex elements
 * to shader inputs by semantic. Destructors queue their handles with the core instead of
 * destroying them at once. A buffer also pins the upload-ring chunk that holds its current
 * contents.
 */
#include "gpu/impl/Resources.h"

#include <cctype>
#include <cstring>

#include "gpu/impl/Formats.h"

namespace gpu {

namespace {

VkImageAspectFlags AspectOf(VkFormat format, bool depth) {
  if (!depth) return VK_IMAGE_ASPECT_COLOR_BIT;
  return VK_IMAGE_ASPECT_DEPTH_BIT | (HasStencil(format) ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
}

}  // namespace

TextureImpl::TextureImpl(std::shared_ptr<VulkanCore> core, const Texture2DDesc& desc, VkFormat format,
                         VulkanImage image, Ownership ownership)
    : core_(std::move(core)),
      desc_(desc),
      format_(format),
      aspect_(AspectOf(format, desc.Format == kFormatD24UnormS8Uint)),
      image_(image),
      ownership_(ownership),
      id_(core_->NextId()) {}

TextureImpl::~TextureImpl() {
  // The image's owner destroys it, so nothing is queued here.
  if (ownership_ == Ownership::Borrowed) return;
  VulkanCore* core = core_.get();
  VulkanImage image = image_;
  // Pending garbage runs at the latest when the core itself goes, so a raw pointer is enough.
  core_->Retire([core, image]() mutable { core->DestroyImage(&image); });
}

BufferImpl::BufferImpl(std::shared_ptr<VulkanCore> core, const BufferDesc& desc, VulkanBuffer buffer)
    : currentBuffer(buffer.buffer),
      currentData(static_cast<uint8_t*>(buffer.mapped)),
      core_(std::move(core)),
      desc_(desc),
      own_(buffer) {}

BufferImpl::~BufferImpl() {
  if (ringChunk_ != kOwnMemory) core_->ring->Unpin(ringChunk_);
  VulkanCore* core = core_.get();
  VulkanBuffer buffer = own_;
  // own_ is freed rather than currentBuffer, which after MoveTo is the ring's.
  core_->Retire([core, buffer]() mutable { core->DestroyBuffer(&buffer); });
}

void BufferImpl::MoveTo(const RingSlice& slice) {
  // Pinning comes before unpinning so that a chunk holding both the old and the new slice is never
  // left unpinned in between.
  core_->ring->Pin(slice.chunk);
  if (ringChunk_ != kOwnMemory) core_->ring->Unpin(ringChunk_);
  ringChunk_ = slice.chunk;
  currentBuffer = slice.buffer;
  currentOffset = slice.offset;
  currentData = slice.data;
}

const VertexElement* InputLayoutImpl::Find(const std::string& semantic, uint32_t index) const {
  for (const VertexElement& e : elements_)
    if (e.semanticIndex == index && e.semanticName == semantic) return &e;
  return nullptr;
}

std::string NormaliseSemantic(const char* name) {
  std::string s = name ? name : "";
  // toupper is undefined for negative values, which a plain char above 127 can be, hence the
  // unsigned cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace gpu

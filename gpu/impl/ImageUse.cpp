#include "gpu/impl/ImageUse.h"

namespace gpu {

namespace {

constexpr VkAccessFlags2 kWrites = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT |
                                   VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT |
                                   VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT | VK_ACCESS_2_TRANSFER_WRITE_BIT;
constexpr VkPipelineStageFlags2 kTransfer = VK_PIPELINE_STAGE_2_COPY_BIT | VK_PIPELINE_STAGE_2_BLIT_BIT;

}  // namespace

// Sampled reads are named SHADER_READ (which holds SHADER_SAMPLED_READ): the
// access the shader-read-only layout is checked against by the layer's best
// practices.
ImageState StateFor(ImageUse use) {
  switch (use) {
    case ImageUse::ColourAttachment:
      return {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
              VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, true};
    case ImageUse::DepthAttachment:
      return {VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
              VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
              VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, true};
    case ImageUse::SampledByDraw:
      return {VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
              VK_PIPELINE_STAGE_2_PRE_RASTERIZATION_SHADERS_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
              VK_ACCESS_2_SHADER_READ_BIT, false};
    case ImageUse::SampledByDispatch:
      return {VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
              VK_ACCESS_2_SHADER_READ_BIT, false};
    case ImageUse::Storage:
      return {VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
              VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT, true};
    case ImageUse::CopySource:
      return {VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, kTransfer, VK_ACCESS_2_TRANSFER_READ_BIT, false};
    case ImageUse::CopyDestination:
      return {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, kTransfer, VK_ACCESS_2_TRANSFER_WRITE_BIT, true};
    case ImageUse::Present:
      // The presentation engine waits on the submission's semaphore, not on a stage.
      return {VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE, false};
  }
  return {};
}

ImageState HandedOver(VkImageLayout layout) {
  // The owner's accesses are its own to make available and visible; ours
  // chain with its barriers through these stages.
  return {layout,
          VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT |
              VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT |
              VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | kTransfer,
          VK_ACCESS_2_NONE, true};
}

bool NeedsBarrier(const ImageState& current, const ImageState& next) {
  return current.layout != next.layout || current.wrote || next.wrote;
}

bool Transition(ImageState& current, const ImageState& next, VkImageMemoryBarrier2* barrier) {
  if (!NeedsBarrier(current, next)) {
    current.stages |= next.stages;
    current.access |= next.access;
    return false;
  }
  *barrier = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
  barrier->srcStageMask = current.stages;
  // Only writes need making available; after reads the wait alone will do.
  barrier->srcAccessMask = current.wrote ? (current.access & kWrites) : VK_ACCESS_2_NONE;
  barrier->dstStageMask = next.stages;
  barrier->dstAccessMask = next.access;
  barrier->oldLayout = current.layout;
  barrier->newLayout = next.layout;
  barrier->srcQueueFamilyIndex = barrier->dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  current = next;
  return true;
}

}  // namespace gpu

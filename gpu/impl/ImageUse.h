// How a command uses an image: the layout it needs, the pipeline stages that
// touch it and their accesses. Each barrier is worked out from the use before
// and the use after, so it says exactly what waits for what: reads in one
// layout need none, a write after reads only waits for the readers, and a
// use after a write makes that write visible to the stages that need it.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

namespace gpu {

enum class ImageUse {
  ColourAttachment,   // drawn into (and loaded)
  DepthAttachment,    // depth and stencil tests and writes
  SampledByDraw,      // a shader resource of a vertex, geometry or pixel shader
  SampledByDispatch,  // a shader resource of a compute shader
  Storage,            // a compute shader's unordered-access view
  CopySource,         // copied or blitted from, read back
  CopyDestination,    // copied, blitted or uploaded into
  Present,            // handed to the presentation engine
};

struct ImageState {
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
  VkPipelineStageFlags2 stages = VK_PIPELINE_STAGE_2_NONE;
  VkAccessFlags2 access = VK_ACCESS_2_NONE;
  bool wrote = false;  // the last use wrote: whatever follows waits for it
};

ImageState StateFor(ImageUse use);
// An image someone else owns in `layout`, read or written by its owner's
// work (a headset runtime's compositor) in any stage that can touch it:
// what the image is in when handed to us, and when handed back.
ImageState HandedOver(VkImageLayout layout);

// True when going from `current` to `next` needs a barrier.
bool NeedsBarrier(const ImageState& current, const ImageState& next);
// Moves `current` to `next`. Returns true with the barrier in *barrier
// (image and aspect left for the caller) when one is needed; otherwise the
// new reader joins the readers a later write must wait for.
bool Transition(ImageState& current, const ImageState& next, VkImageMemoryBarrier2* barrier);

}  // namespace gpu

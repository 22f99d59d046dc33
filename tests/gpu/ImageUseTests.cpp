// The barriers between two uses of an image: what waits for what.
#include "gpu/impl/ImageUse.h"

#include <gtest/gtest.h>

namespace gpu {
namespace {

// Leads one image through a series of uses and checks the barrier that Transition fills in before
// each, then does the same for an image that an outside owner hands over and takes back. A row of
// the table holds the next use, whether a barrier is due, and the source stages and accesses it
// must name. The expectations build on the state left by the rows before, so rows cannot be moved
// or removed on their own.
struct Step {
  ImageUse use;
  bool barrier;
  VkPipelineStageFlags2 srcStages;
  VkAccessFlags2 srcAccess;
};

TEST(ImageUse, EachBarrierWaitsForThePreviousUsesAndMakesOnlyWritesVisible) {
  // Reads add up: SampledByDraw brings these two stages and SampledByDispatch adds compute, so the
  // Storage row after them waits for kDraw | kCompute.
  constexpr VkPipelineStageFlags2 kDraw =
      VK_PIPELINE_STAGE_2_PRE_RASTERIZATION_SHADERS_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT;
  constexpr VkPipelineStageFlags2 kCompute = VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
  const Step steps[] = {
      // A new image: nothing to wait for.
      {ImageUse::ColourAttachment, true, VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE},
      // Drawn into, then drawn into again: the second pass waits for the first.
      {ImageUse::ColourAttachment, true, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
       VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT},
      {ImageUse::SampledByDraw, true, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
       VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT},
      // Reads in one layout need nothing between them...
      {ImageUse::SampledByDispatch, false, 0, 0},
      // ...but a write waits for every one of them, with nothing to make visible.
      {ImageUse::Storage, true, kDraw | kCompute, VK_ACCESS_2_NONE},
      {ImageUse::Storage, true, kCompute, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT},
      {ImageUse::CopySource, true, kCompute, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT},
      {ImageUse::CopySource, false, 0, 0},
      {ImageUse::CopyDestination, true, VK_PIPELINE_STAGE_2_COPY_BIT | VK_PIPELINE_STAGE_2_BLIT_BIT, VK_ACCESS_2_NONE},
      {ImageUse::Present, true, VK_PIPELINE_STAGE_2_COPY_BIT | VK_PIPELINE_STAGE_2_BLIT_BIT,
       VK_ACCESS_2_TRANSFER_WRITE_BIT},
  };
  ImageState state;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    // Transition updates state in place, so the old layout has to be kept for the oldLayout check.
    const ImageState before = state;
    const ImageState next = StateFor(step.use);
    VkImageMemoryBarrier2 b{};
    ASSERT_EQ(Transition(state, next, &b), step.barrier) << "step " << i;
    // Without a barrier there is nothing to compare, so the zeros in those rows are only fillers.
    if (!step.barrier) continue;
    EXPECT_EQ(b.srcStageMask, step.srcStages) << "step " << i;
    EXPECT_EQ(b.srcAccessMask, step.srcAccess) << "step " << i;
    EXPECT_EQ(b.dstStageMask, next.stages) << "step " << i;
    EXPECT_EQ(b.dstAccessMask, next.access) << "step " << i;
    EXPECT_EQ(b.oldLayout, before.layout) << "step " << i;
    EXPECT_EQ(b.newLayout, next.layout) << "step " << i;
  }
}

TEST(ImageUse, AnImageHandedBackChainsWithItsOwnersWorkWithoutNamingAllCommands) {
  ImageState state = HandedOver(VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  VkImageMemoryBarrier2 b{};
  // A barrier is due although the layout stays the same, since the earlier work is not known to be
  // reads only.
  ASSERT_TRUE(Transition(state, StateFor(ImageUse::ColourAttachment), &b)) << "the owner may have written it";
  EXPECT_EQ(b.srcAccessMask, VK_ACCESS_2_NONE) << "the owner's writes are its own to make available";
  EXPECT_NE(b.srcStageMask & VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, 0u);
  // On the way back the roles turn round: the colour writes made here must be made available,
  // while the next access is left to the owner.
  ASSERT_TRUE(Transition(state, HandedOver(VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL), &b));
  EXPECT_EQ(b.srcAccessMask, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT);
  EXPECT_EQ(b.dstAccessMask, VK_ACCESS_2_NONE);
  EXPECT_EQ(b.dstStageMask & VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, 0u);
}

}  // namespace
}  // namespace gpu

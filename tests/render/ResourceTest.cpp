// Textures keep their size, format and views; data uploads use the format's
// texel size as the row pitch.
#include <gtest/gtest.h>

#include <cstring>

#include "render/DepthBuffer.h"
#include "render/FormatSize.h"
#include "render/Texture.h"
#include "tests/render/GpuFixture.h"

namespace {
// Creates textures, render targets and a depth buffer on the fixture's device, then checks what
// their getters return and what the GPU gives back. Upload and clear results are read back and
// compared exactly, without a tolerance. Failures are provoked by a zero size and by an injected
// creation error; afterwards a view that was not made must read as null.
class ResourceTest : public GpuTest {};
}  // namespace

TEST(FormatSize, OnlySingleFloatTexelsAreKnown) {
  // A result of 0 means the format is not covered, even for four floats.
  EXPECT_EQ(render::FormatSize(gpu::kFormatR32Float), 4u);
  EXPECT_EQ(render::FormatSize(gpu::kFormatR32G32B32A32Float), 0u);
  EXPECT_EQ(render::FormatSize(gpu::kFormatD24UnormS8Uint), 0u);
}

TEST_F(ResourceTest, SingleFloatUploadKeepsEveryRow) {
  // 512 wide: a pitch of 2048 bytes; a wrong pitch would shear the rows.
  std::vector<float> texels(512 * 512);
  // 509 does not divide 512, so each row starts 3 steps after the one above: texel 512, the start
  // of row 1, holds 3/509. A shifted row then fails the byte comparison.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<float>(i % 509) / 509.0f;
  render::Texture texture(Device());
  ASSERT_TRUE(texture.Create(512, 512, gpu::kFormatR32Float, texels.data()));
  EXPECT_EQ(texture.GetWidth(), 512u);
  EXPECT_EQ(texture.GetHeight(), 512u);
  EXPECT_EQ(texture.GetDepth(), 1u);
  EXPECT_NE(texture.GetShaderResourceView(), nullptr);
  EXPECT_EQ(texture.GetUnorderedAccessView(), nullptr);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(Device().GetContext()->ReadBack(texture.GetTexture(), &bytes), gpu::kOk);
  ASSERT_EQ(bytes.size(), texels.size() * 4);
  EXPECT_EQ(0, std::memcmp(bytes.data(), texels.data(), bytes.size()));
}

TEST_F(ResourceTest, TargetsHaveComputeViewsOnlyWhenAsked) {
  render::RenderTarget plain(Device()), writable(Device());
  ASSERT_TRUE(plain.Create(10, 6, gpu::kFormatR32G32B32A32Float, nullptr));
  ASSERT_TRUE(writable.Create(10, 6, gpu::kFormatR32G32B32A32Float, nullptr));
  ASSERT_TRUE(writable.CreateUnorderedAccessView());
  EXPECT_EQ(plain.GetUnorderedAccessView(), nullptr);
  EXPECT_NE(writable.GetUnorderedAccessView(), nullptr);
  EXPECT_NE(plain.GetRenderTargetView(), nullptr);

  const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  plain.Clear(colour);
  Image image = ReadBack(plain);
  for (uint32_t i = 0; i < 10 * 6; ++i)
    for (int c = 0; c < 4; ++c) ASSERT_EQ(image.texels[i * 4 + c], colour[c]);
}

TEST_F(ResourceTest, FailedCreationLeavesAnObjectThatBindsAsNone) {
  render::Texture texture(Device());
  EXPECT_FALSE(texture.Create(0, 0, gpu::kFormatR32Float, nullptr));
  EXPECT_EQ(texture.GetShaderResourceView(), nullptr);
  EXPECT_FALSE(texture.CreateUnorderedAccessView());

  // Creations are counted: the shader view asserted below exists, so only the third one fails.
  gpu::InjectCreationFailure(3);  // the target's render-target view
  render::RenderTarget target(Device());
  EXPECT_FALSE(target.Create(4, 4, gpu::kFormatR32G32B32A32Float, nullptr));
  // Disarms the injection before the depth buffer is created.
  gpu::InjectCreationFailure(0);
  EXPECT_NE(target.GetShaderResourceView(), nullptr);
  EXPECT_EQ(target.GetRenderTargetView(), nullptr);
  const float colour[4] = {1, 1, 1, 1};
  // With no render-target view, these calls pass by returning normally.
  target.Clear(colour);
  target.SetAsTarget(nullptr);

  render::DepthBuffer depth(Device());
  ASSERT_TRUE(depth.Create(4, 4));
  depth.Clear(1.0f);
  EXPECT_NE(depth.GetDepthStencilView(), nullptr);
}

// Each post-processing pass against a CPU version of its arithmetic on small
// random images, and the dispatch covering outputs that are not whole groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/ComputePass.h"
#include "render/PostChain.h"
#include "shaders/EmbeddedShaders.h"
#include "tests/render/CpuReference.h"
#include "tests/render/GpuFixture.h"

namespace {

template <size_t N>
void CompilePass(render::ComputeShader& pass, const unsigned char (&source)[N]) {
  ASSERT_TRUE(pass.Compile(SourceText(source), StoredLength(source), "main"));
}

class ComputePassTest : public GpuTest {
 protected:
  // Runs `pass` from `inputs` (names and images) into a fresh output.
  Image Run(render::ComputeShader& pass, std::vector<std::pair<const char*, Image>> inputs, uint32_t width,
            uint32_t height, render::ComputeParameter parameter = {}) {
    std::vector<std::unique_ptr<render::RenderTarget>> sources;
    std::vector<render::ComputeInput> bindings;
    for (auto& [name, image] : inputs) {
      sources.push_back(std::make_unique<render::RenderTarget>(Device()));
      EXPECT_TRUE(CreateEyeTarget(*sources.back(), image.width, image.height, true));
      Upload(*sources.back(), image);
      bindings.push_back({name, sources.back().get()});
    }
    render::RenderTarget output(Device());
    EXPECT_TRUE(CreateEyeTarget(output, width, height, true));
    RunComputePass(pass, bindings, output, parameter);
    return ReadBack(output);
  }
};

}  // namespace

TEST_F(ComputePassTest, BlurAveragesTheThirtyTwoTapsAndHalvesTheImage) {
  render::ComputeShader blur(Device());
  CompilePass(blur, kBlurPassSource);
  Image input = RandomImage(38, 22, 7);
  for (float width : {0.0f, 0.03f, 0.09f, 0.4f}) {
    SCOPED_TRACE(width);
    Image result = Run(blur, {{"gInputBuffer", input}}, 19, 11, {"fBlurWidth", width});
    EXPECT_LT(MaxDifference(result, ReferenceBlur(input, 19, 11, width)), 4e-3f);
  }
}

TEST_F(ComputePassTest, AddStretchesTheSmallGlowOverTheFullImage) {
  render::ComputeShader add(Device());
  CompilePass(add, kAddPassSource);
  Image full = RandomImage(40, 24, 11);
  Image glow = RandomImage(5, 3, 12);
  Image result = Run(add, {{"gInput1", full}, {"gInput2", glow}}, 40, 24);
  EXPECT_LT(MaxDifference(result, ReferenceAdd(full, glow)), 4e-3f);
}

TEST_F(ComputePassTest, SharpenBlendsTheKernelAndBrightensTheBorder) {
  render::ComputeShader sharpen(Device());
  CompilePass(sharpen, kSharpenPassSource);
  Image input = RandomImage(37, 19, 5);
  for (float strength : {0.25f, 0.0f, 1.0f}) {
    SCOPED_TRACE(strength);
    Image result = Run(sharpen, {{"gInputBuffer", input}}, 37, 19, {"fStrength", strength});
    EXPECT_LT(MaxDifference(result, ReferenceSharpen(input, strength)), 1e-5f);
  }
  // Constant k: k inside, brighter on the border whose outside neighbours read 0.
  const float k[4] = {0.4f, 0.4f, 0.4f, 0.4f};
  Image flat = Run(sharpen, {{"gInputBuffer", ConstantImage(8, 6, k)}}, 8, 6, {"fStrength", 0.25f});
  EXPECT_NEAR(flat.at(3, 3, 0), 0.4f, 1e-6f);
  EXPECT_NEAR(flat.at(0, 3, 0), 0.4f * 1.75f, 1e-6f);  // three neighbours missing
  EXPECT_NEAR(flat.at(0, 0, 0), 0.4f * 2.25f, 1e-6f);  // five neighbours missing
}

TEST_F(ComputePassTest, FxaaKeepsFlatAreasAndSoftensEdgesWithOpaqueAlpha) {
  render::ComputeShader fxaa(Device());
  CompilePass(fxaa, kFxaaPassSource);
  const float colour[4] = {0.2f, 0.6f, 0.3f, 0.25f};
  Image flat = Run(fxaa, {{"gInputBuffer", ConstantImage(40, 20, colour)}}, 40, 20);
  for (uint32_t y = 0; y < flat.height; ++y)
    for (uint32_t x = 0; x < flat.width; ++x) {
      ASSERT_NEAR(flat.at(x, y, 0), 0.2f, 1e-6f);
      ASSERT_NEAR(flat.at(x, y, 1), 0.6f, 1e-6f);
      ASSERT_NEAR(flat.at(x, y, 2), 0.3f, 1e-6f);
      ASSERT_EQ(flat.at(x, y, 3), 1.0f);
    }

  // A jagged dark-to-bright edge: a staircase of 4-texel steps.
  Image stairs(48, 24);
  for (uint32_t y = 0; y < stairs.height; ++y)
    for (uint32_t x = 0; x < stairs.width; ++x)
      for (int c = 0; c < 4; ++c) stairs.at(x, y, c) = (x / 4 > y / 2) ? 1.0f : 0.0f;
  Image result = Run(fxaa, {{"gInputBuffer", stairs}}, 48, 24);
  float largestChange = 0;
  for (uint32_t y = 0; y < result.height; ++y)
    for (uint32_t x = 0; x < result.width; ++x) {
      ASSERT_EQ(result.at(x, y, 3), 1.0f);
      std::array<float, 4> plain = SampleClamped(stairs, PassCoordinate(x, 48), PassCoordinate(y, 24));
      float change = std::fabs(result.at(x, y, 1) - plain[1]);
      largestChange = std::max(largestChange, change);
      ASSERT_GE(result.at(x, y, 1), 0.0f);
      ASSERT_LE(result.at(x, y, 1), 1.0f);
      // Far from the edge the centre sample comes through untouched.
      int distance = std::abs(int(x / 4) - int(y / 2));
      if (distance >= 3) {
        ASSERT_EQ(result.at(x, y, 1), plain[1]) << x << "," << y;
      }
    }
  EXPECT_GT(largestChange, 0.1f) << "the edge is blended";

  // Luma is green alone: the same staircase in red and blue is no edge.
  Image redStairs = stairs;
  for (uint32_t y = 0; y < stairs.height; ++y)
    for (uint32_t x = 0; x < stairs.width; ++x) redStairs.at(x, y, 1) = 0.5f;
  Image unchanged = Run(fxaa, {{"gInputBuffer", redStairs}}, 48, 24);
  for (uint32_t y = 0; y < unchanged.height; ++y)
    for (uint32_t x = 0; x < unchanged.width; ++x) {
      std::array<float, 4> plain = SampleClamped(redStairs, PassCoordinate(x, 48), PassCoordinate(y, 24));
      ASSERT_NEAR(unchanged.at(x, y, 0), plain[0], 4e-3f) << x << "," << y;
    }

  // One bright texel on black is sub-pixel aliasing: it is blended into its
  // neighbours. In the middle of an odd-sized image the pass coordinate hits
  // the texel centre, so without blending it would read 1.
  Image dot(33, 17);
  dot.at(16, 8, 1) = 1.0f;
  Image blended = Run(fxaa, {{"gInputBuffer", dot}}, 33, 17);
  EXPECT_GT(blended.at(16, 8, 1), 0.0f);
  EXPECT_LT(blended.at(16, 8, 1), 0.5f);
}

// The whole edge search against the CPU version, on edges in both directions
// and of both signs (short boxes the walk finds both ends of, long diagonals
// it runs out on) and on noise. Texels whose result hinges on a
// comparison too close to call are left out; most are not.
TEST_F(ComputePassTest, FxaaMatchesItsReferenceOnEdgesAndNoise) {
  render::ComputeShader fxaa(Device());
  CompilePass(fxaa, kFxaaPassSource);
  Image shapes(48, 32);
  for (uint32_t y = 0; y < shapes.height; ++y)
    for (uint32_t x = 0; x < shapes.width; ++x) {
      const bool wideBox = x >= 6 && x < 15 && y >= 5 && y < 9;
      const bool tallBox = x >= 30 && x < 34 && y >= 18 && y < 29;
      const bool shallow = x * 2 > y * 3 + 20;
      const bool steep = x * 3 + y < 24;
      const float green = wideBox ? 0.9f : tallBox ? 0.05f : shallow ? 0.6f : steep ? 0.35f : 0.1f;
      const float texel[4] = {0.5f, green, 1.0f - green, 0.3f};
      for (int c = 0; c < 4; ++c) shapes.at(x, y, c) = texel[c];
    }
  Image upright(32, 48);  // the same shapes turned a quarter, for vertical edges
  for (uint32_t y = 0; y < upright.height; ++y)
    for (uint32_t x = 0; x < upright.width; ++x)
      for (int c = 0; c < 4; ++c) upright.at(x, y, c) = shapes.at(y, x, c);

  for (const Image& input : {shapes, upright, RandomImage(40, 24, 31)}) {
    SCOPED_TRACE(input.width);
    const Image result = Run(fxaa, {{"gInputBuffer", input}}, input.width, input.height);
    const FxaaReference reference = ReferenceFxaa(input);
    size_t compared = 0, blended = 0;
    for (uint32_t y = 0; y < input.height; ++y)
      for (uint32_t x = 0; x < input.width; ++x) {
        if (reference.undecided[size_t(y) * input.width + x]) continue;
        ++compared;
        const std::array<float, 4> plain =
            SampleClamped(input, PassCoordinate(x, input.width), PassCoordinate(y, input.height));
        blended += std::fabs(reference.image.at(x, y, 1) - plain[1]) > 0.01f ? 1 : 0;
        for (int c = 0; c < 4; ++c)
          ASSERT_NEAR(result.at(x, y, c), reference.image.at(x, y, c), 4e-3f) << x << "," << y << " ch " << c;
      }
    EXPECT_GT(compared, input.texels.size() / 4 / 2);
    EXPECT_GT(blended, 30u);
  }
}

TEST_F(ComputePassTest, DispatchCoversOutputsOfPartialGroups) {
  render::ComputeShader sharpen(Device());
  CompilePass(sharpen, kSharpenPassSource);
  render::RenderTarget output(Device());
  ASSERT_TRUE(CreateEyeTarget(output, 100, 50, true));
  sharpen.SetUnorderedAccess("gOutputBuffer", &output);
  render::GroupCounts groups = sharpen.GetGroupCounts();
  EXPECT_EQ(groups.x, 4u);
  EXPECT_EQ(groups.y, 4u);
  EXPECT_EQ(groups.z, 1u);
  sharpen.SetUnorderedAccess("gNoSuchOutput", nullptr);
  EXPECT_EQ(sharpen.GetGroupCounts().x, 4u) << "an undeclared name keeps the extent";
  sharpen.SetUnorderedAccess("gOutputBuffer", nullptr);
  EXPECT_EQ(sharpen.GetGroupCounts().x, 0u);
  EXPECT_EQ(sharpen.GetGroupCounts().y, 0u);

  // With strength 0 the pass copies its input, so every texel shows coverage.
  Image input = RandomImage(100, 50, 3);
  Image result = Run(sharpen, {{"gInputBuffer", input}}, 100, 50, {"fStrength", 0.0f});
  EXPECT_EQ(MaxDifference(result, input), 0.0f);
}

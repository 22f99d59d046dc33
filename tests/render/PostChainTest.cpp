// The chain as the demo runs it: blur level sizes, the final quad's gamma
// and fade, and nothing left bound for the next eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "render/ComputePass.h"
#include "gpu/Gpu.h"
#include "render/PostChain.h"
#include "tests/render/CpuReference.h"
#include "tests/render/GpuFixture.h"

namespace {

// The chain as the programs make it, over a scene target of its own.
struct Chain {
  explicit Chain(device::RenderDevice& device) : sceneTarget(device), chain(device, sceneTarget) {}
  bool Create(uint32_t width, uint32_t height) {
    const bool scene = render::CreateEyeTarget(sceneTarget, width, height, false);
    return chain.Create(width, height) && scene;
  }
  render::RenderTarget sceneTarget;
  render::PostChain chain;
};

class PostChainTest : public GpuTest {
 protected:
  // Draws the final quad from a constant PostTargetA into a fresh eye image.
  Image DrawFinal(Chain& post, const float colour[4], float fade) {
    Upload(post.chain.postTargetA,
           ConstantImage(post.chain.postTargetA.GetWidth(), post.chain.postTargetA.GetHeight(), colour));
    render::RenderTarget eye(Device());
    EXPECT_TRUE(CreateEyeTarget(eye, post.chain.postTargetA.GetWidth(), post.chain.postTargetA.GetHeight(), false));
    const float sentinel[4] = {-1, -1, -1, -1};
    eye.Clear(sentinel);
    post.chain.DrawFinal(eye.GetDrawTarget(), fade);
    return ReadBack(eye);
  }
};

float FirstConstant(const render::Shader& shader) {
  float value = 0;
  std::memcpy(&value, shader.GetShadow(), sizeof value);
  return value;
}

float Shaped(float value, float exponent, float fade) {
  return std::clamp(std::pow(value, exponent), 0.0f, 1.0f) * fade;
}

}  // namespace

TEST_F(PostChainTest, BlurLevelsHalveWithIntegerShifts) {
  Chain post(Device());
  ASSERT_TRUE(post.Create(100, 60));
  const uint32_t widths[] = {50, 25, 12}, heights[] = {30, 15, 7};
  for (int level = 0; level < render::kBlurLevels; ++level) {
    EXPECT_EQ(post.chain.blurTargets[level].GetWidth(), widths[level]);
    EXPECT_EQ(post.chain.blurTargets[level].GetHeight(), heights[level]);
    EXPECT_EQ(post.chain.blurTargets[level].GetDepth(), 1u);
    EXPECT_NE(post.chain.blurTargets[level].GetUnorderedAccessView(), nullptr);
  }
  EXPECT_EQ(post.sceneTarget.GetUnorderedAccessView(), nullptr);
  EXPECT_NE(post.chain.postTargetA.GetUnorderedAccessView(), nullptr);
}

TEST(BlurPyramid, EachLevelHalvesThePreviousOne) {
  struct Case {
    uint32_t w, h;
    render::TargetSize sizes[3];
  } cases[] = {
      {1344, 1600, {{672, 800}, {336, 400}, {168, 200}}},
      {100, 60, {{50, 30}, {25, 15}, {12, 7}}},
      {8, 15, {{4, 7}, {2, 3}, {1, 1}}},  // the smallest eye: one texel left
  };
  for (const Case& c : cases) {
    const auto sizes = render::BlurTargetSizes(c.w, c.h);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(sizes[k].width, c.sizes[k].width) << c.w << " level " << k;
      EXPECT_EQ(sizes[k].height, c.sizes[k].height) << c.h << " level " << k;
    }
  }
}

// A side below 8 would leave the smallest level without texels: such an eye
// size is refused before anything is made, and the chain makes nothing for it.
TEST_F(PostChainTest, EyeSizesThePyramidCannotTakeAreRefused) {
  struct Case {
    uint32_t w, h;
    const char* refusal;  // how the refusal starts; empty: taken
  } cases[] = {
      {7, 7, "too small: "}, {8, 7, "too small: "},         {1, 1600, "too small: "}, {0, 0, "too small: "}, {8, 8, ""},
      {9, 17, ""},           {16384, 16384, "too large: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    const std::string refusal = render::EyeSizeRefusal(Device(), c.w, c.h);
    if (*c.refusal == 0) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_EQ(refusal.substr(0, std::strlen(c.refusal)), c.refusal) << refusal;
    }
  }
  EXPECT_EQ(render::EyeSizeRefusal(Device(), 7, 7),
            "too small: the post-processing halves each side 3 times and needs at least 8");

  render::RenderTarget scene(Device());
  render::PostChain chain(Device(), scene);
  const uint32_t before = gpu::CreationCount();
  EXPECT_FALSE(chain.Create(64, 7));
  EXPECT_EQ(gpu::CreationCount(), before) << "no target of the chain was attempted";
  EXPECT_EQ(chain.Missing().Listed(), "post chain (eye images below 8 a side)");
  EXPECT_EQ(chain.blurTargets[2].GetWidth(), 0u);
}

// Every step reads what the step before it wrote, with its own parameter: the
// anti-aliased scene is blurred over 0.03, 0.06 and 0.09, the eighth-size
// level is added to the anti-aliased image and the sum is sharpened at 0.25.
TEST_F(PostChainTest, EachStepTakesThePreviousResultAndItsParameter) {
  Chain post(Device());
  ASSERT_TRUE(post.Create(64, 40));
  Upload(post.sceneTarget, RandomImage(64, 40, 17));
  post.chain.RunComputePasses();

  render::RenderTarget antiAliased(Device());
  ASSERT_TRUE(CreateEyeTarget(antiAliased, 64, 40, true));
  const render::ComputeInput scene[] = {{"gInputBuffer", &post.sceneTarget}};
  RunComputePass(post.chain.fxaaPass, scene, antiAliased);
  const Image fxaa = ReadBack(antiAliased);

  const float widths[render::kBlurLevels] = {0.03f, 0.06f, 0.09f};
  Image source = fxaa;
  for (int level = 0; level < render::kBlurLevels; ++level) {
    SCOPED_TRACE(level);
    const Image blurred = ReadBack(post.chain.blurTargets[level]);
    EXPECT_LT(MaxDifference(blurred, ReferenceBlur(source, blurred.width, blurred.height, widths[level])), 4e-3f);
    source = blurred;
  }
  const Image sum = ReadBack(post.chain.postTargetB);
  EXPECT_LT(MaxDifference(sum, ReferenceAdd(fxaa, source)), 4e-3f);
  EXPECT_LT(MaxDifference(ReadBack(post.chain.postTargetA), ReferenceSharpen(sum, 0.25f)), 1e-5f);
  // The widest level gets exactly the float 0.09, not the product 3 x 0.03f.
  EXPECT_EQ(FirstConstant(post.chain.blurPass), 0.09f);
  EXPECT_EQ(FirstConstant(post.chain.sharpenPass), 0.25f);
}

TEST_F(PostChainTest, FinalQuadShapesEachChannelAndFades) {
  Chain post(Device());
  ASSERT_TRUE(post.Create(24, 16));
  struct Case {
    float colour[4];
    float fade;
  };
  const Case cases[] = {
      {{0.5f, 0.5f, 0.5f, 0.7f}, 1.0f},
      {{0.3f, 0.6f, 0.9f, 1.0f}, 0.5f},
      {{2.0f, 0.25f, 1.5f, 3.0f}, 1.0f},  // saturated after shaping
      {{0.8f, 0.8f, 0.8f, 1.0f}, 0.0f},   // black, alpha included
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade);
    Image eye = DrawFinal(post, c.colour, c.fade);
    const float expected[4] = {Shaped(c.colour[0], 0.95f, c.fade), Shaped(c.colour[1], 1.05f, c.fade),
                               Shaped(c.colour[2], 1.2f, c.fade), Shaped(c.colour[3], 1.0f, c.fade)};
    for (uint32_t y = 0; y < eye.height; ++y)
      for (uint32_t x = 0; x < eye.width; ++x)
        for (int ch = 0; ch < 4; ++ch) ASSERT_NEAR(eye.at(x, y, ch), expected[ch], 1e-5f) << x << "," << y;
  }
}

// The final quad lands in the target the chain is given and covers it whole,
// whatever target and viewport were bound before: here a smaller one.
TEST_F(PostChainTest, FinalQuadDrawsIntoTheTargetItIsGivenWhole) {
  Chain post(Device());
  ASSERT_TRUE(post.Create(24, 16));
  const float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  Upload(post.chain.postTargetA, ConstantImage(24, 16, colour));
  render::RenderTarget before(Device()), given(Device());
  ASSERT_TRUE(render::CreateEyeTarget(before, 8, 4, false));
  ASSERT_TRUE(render::CreateEyeTarget(given, 24, 16, false));
  const float sentinel[4] = {-1, -1, -1, -1};
  before.Clear(sentinel);
  given.Clear(sentinel);
  before.SetAsTarget(nullptr);
  post.chain.DrawFinal(given.GetDrawTarget(), 1.0f);
  for (float v : ReadBack(before).texels) ASSERT_EQ(v, -1.0f) << "drawn into the target bound before";
  const Image result = ReadBack(given);
  for (uint32_t y = 0; y < result.height; ++y)
    for (uint32_t x = 0; x < result.width; ++x)
      ASSERT_NEAR(result.at(x, y, 1), Shaped(0.5f, 1.05f, 1.0f), 1e-5f) << x << "," << y;
}

TEST_F(PostChainTest, FinalQuadKeepsImageRowsUpright) {
  Chain post(Device());
  ASSERT_TRUE(post.Create(16, 12));
  Image gradient(16, 12);
  for (uint32_t y = 0; y < 12; ++y)
    for (uint32_t x = 0; x < 16; ++x) gradient.at(x, y, 1) = y / 16.0f + x / 256.0f;
  Upload(post.chain.postTargetA, gradient);
  render::RenderTarget eye(Device());
  ASSERT_TRUE(CreateEyeTarget(eye, 16, 12, false));
  post.chain.DrawFinal(eye.GetDrawTarget(), 1.0f);
  Image result = ReadBack(eye);
  for (uint32_t y = 0; y < 12; ++y)
    for (uint32_t x = 0; x < 16; ++x)
      EXPECT_NEAR(result.at(x, y, 1), std::pow(gradient.at(x, y, 1), 1.05f), 1e-4f) << x << "," << y;
}

// The fused form gives the separate passes' bytes: the sharpened image and
// the eye image, at sizes with and without whole groups, blur levels of one
// texel, and images that are all border.
TEST_F(PostChainTest, FusedFormGivesTheSeparatePassesBytes) {
  struct Size {
    uint32_t width, height;
  };
  const Size sizes[] = {{8, 8}, {9, 17}, {64, 40}, {100, 60}, {333, 201}, {1344, 1600}};
  uint32_t seed = 30;
  for (const Size& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
    Chain post(Device());
    ASSERT_TRUE(post.Create(size.width, size.height));
    // Values beyond 1 too, so the sharpen's clamp at zero and the final
    // quad's saturation are both reached.
    Image scene = RandomImage(size.width, size.height, ++seed);
    for (float& v : scene.texels) v = v * 3.0f - 0.5f;
    Upload(post.sceneTarget, scene);
    render::RenderTarget eye(Device());
    ASSERT_TRUE(CreateEyeTarget(eye, size.width, size.height, false));
    Image results[2], eyes[2];
    for (bool fused : {false, true}) {
      post.chain.Run(eye.GetDrawTarget(), 0.75f, fused);
      results[fused] = ReadBack(post.chain.ResultTarget(fused));
      eyes[fused] = ReadBack(eye);
    }
    ASSERT_EQ(results[0].texels.size(), results[1].texels.size());
    EXPECT_EQ(std::memcmp(results[0].texels.data(), results[1].texels.data(), results[0].texels.size() * 4), 0);
    EXPECT_EQ(std::memcmp(eyes[0].texels.data(), eyes[1].texels.data(), eyes[0].texels.size() * 4), 0);
    // Not a comparison of two empty images.
    EXPECT_GT(*std::max_element(results[0].texels.begin(), results[0].texels.end()), 0.0f);
  }
}

TEST_F(PostChainTest, ChainLeavesNothingBoundForTheNextEye) {
  Chain post(Device());
  ASSERT_TRUE(post.Create(64, 40));
  Upload(post.sceneTarget, RandomImage(64, 40, 21));
  render::RenderTarget eye(Device());
  ASSERT_TRUE(CreateEyeTarget(eye, 64, 40, false));
  post.chain.Run(eye.GetDrawTarget(), 1.0f);
  Image sharpened = ReadBack(post.chain.postTargetA);
  Image glowLevel = ReadBack(post.chain.blurTargets[2]);

  // A blur dispatch with no output of its own would write whatever target
  // the chain left bound as a compute output.
  post.chain.blurPass.SetTexture("gInputBuffer", &post.chain.postTargetB);
  post.chain.blurPass.SetFloat("fBlurWidth", 0.5f);
  gpu::DeviceContext* context = Device().GetContext();
  context->CSSetShader(post.chain.blurPass.GetShader());
  context->Dispatch(1, 1, 1);
  post.chain.blurPass.SetTexture("gInputBuffer", nullptr);
  EXPECT_EQ(ReadBack(post.chain.blurTargets[2]).texels, glowLevel.texels);
  EXPECT_EQ(ReadBack(post.chain.postTargetA).texels, sharpened.texels);

  // The add pass's inputs were removed: into a fresh output it adds nothing.
  render::RenderTarget probe(Device());
  ASSERT_TRUE(CreateEyeTarget(probe, 64, 40, true));
  const float sentinel[4] = {7, 7, 7, 7};
  probe.Clear(sentinel);
  post.chain.addPass.SetUnorderedAccess("gOutputBuffer", &probe);
  post.chain.addPass.Dispatch();
  post.chain.addPass.SetUnorderedAccess("gOutputBuffer", nullptr);
  Image probed = ReadBack(probe);
  for (float v : probed.texels) ASSERT_TRUE(v == 7.0f || v == 0.0f) << v;

  // "texInput" was removed after the final draw: drawn again without it,
  // the quad shows nothing of the picture.
  const float cleared[4] = {-1, -1, -1, -1};
  eye.Clear(cleared);
  post.chain.finalProgram.Apply();
  post.chain.finalQuad.Bind();
  post.chain.finalQuad.Draw();
  for (float v : ReadBack(eye).texels) ASSERT_TRUE(v == -1.0f || v == 0.0f) << v;

  // The second eye sees the same result through the same targets.
  post.chain.Run(eye.GetDrawTarget(), 1.0f);
  EXPECT_EQ(ReadBack(post.chain.postTargetA).texels, sharpened.texels);
}

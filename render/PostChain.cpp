#include "render/PostChain.h"

#include "render/ComputePass.h"

namespace render {

namespace {
// Level k blurs over k x 0.03, given as the three float constants: the product
// 3 * 0.03f would round to the float below 0.09f.
constexpr float kBlurWidths[kBlurLevels] = {0.03f, 0.06f, 0.09f};
constexpr float kSharpenStrength = 0.25f;
}  // namespace

bool CreateEyeTarget(RenderTarget& target, uint32_t width, uint32_t height, bool unorderedAccess) {
  bool ok = target.Create(width, height, kEyeTargetFormat, nullptr);
  if (unorderedAccess) ok = target.CreateUnorderedAccessView() && ok;
  return ok;
}

bool CreateBlurTargets(RenderTarget* const (&targets)[kBlurLevels], uint32_t width, uint32_t height) {
  bool ok = true;
  for (RenderTarget* target : targets) {
    width >>= 1;
    height >>= 1;
    ok = CreateEyeTarget(*target, width, height, true) && ok;
  }
  return ok;
}

PostChain::PostChain(const PostTargets& targets, const PostPasses& passes) : targets_(targets), passes_(passes) {}

void PostChain::Run(float fade) {
  RunComputePasses();
  DrawFinal(fade);
}

void PostChain::RunComputePasses() {
  const ComputeInput fxaaInputs[] = {{"gInputBuffer", &targets_.sceneTarget}};
  RunComputePass(passes_.fxaaPass, fxaaInputs, targets_.postTargetA);

  Texture* blurSource = &targets_.postTargetA;
  for (int level = 0; level < kBlurLevels; ++level) {
    const ComputeInput blurInputs[] = {{"gInputBuffer", blurSource}};
    RunComputePass(passes_.blurPass, blurInputs, *targets_.blurTargets[level],
                   {"fBlurWidth", kBlurWidths[level]});
    blurSource = targets_.blurTargets[level];
  }

  const ComputeInput addInputs[] = {{"gInput1", &targets_.postTargetA},
                                    {"gInput2", targets_.blurTargets[kBlurLevels - 1]}};
  RunComputePass(passes_.addPass, addInputs, targets_.postTargetB);

  const ComputeInput sharpenInputs[] = {{"gInputBuffer", &targets_.postTargetB}};
  RunComputePass(passes_.sharpenPass, sharpenInputs, targets_.postTargetA, {"fStrength", kSharpenStrength});
}

void PostChain::DrawFinal(float fade) {
  const float sizes[2] = {1.0f, 1.0f};
  ShaderProgram& program = passes_.finalProgram;
  program.SetTexture("texInput", &targets_.postTargetA);
  program.SetVector2("v2Sizes", sizes);
  program.SetFloat("fFade", fade);
  program.Apply();
  passes_.finalQuad.Bind();
  passes_.finalQuad.Draw();
  program.SetTexture("texInput", nullptr);
}

}  // namespace render

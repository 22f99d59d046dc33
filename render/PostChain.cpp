#include "render/PostChain.h"

#include "render/ComputePass.h"
#include "render/TargetBinding.h"

namespace render {

namespace {
// Level k blurs over k x 0.03, given as the three float constants: the product
// 3 * 0.03f would round to the float below 0.09f.
constexpr float kBlurWidths[kBlurLevels] = {0.03f, 0.06f, 0.09f};
constexpr float kSharpenStrength = 0.25f;

constexpr PostStep kSeparateSteps[] = {PostStep::Fxaa, PostStep::Blur1,   PostStep::Blur2, PostStep::Blur3,
                                       PostStep::Add,  PostStep::Sharpen, PostStep::Final};
constexpr PostStep kFusedSteps[] = {PostStep::Fxaa,  PostStep::Blur1,       PostStep::Blur2,
                                    PostStep::Blur3, PostStep::GlowSharpen, PostStep::Final};
}  // namespace

const char* PostStepName(PostStep step) {
  switch (step) {
    case PostStep::Fxaa:
      return "fxaa";
    case PostStep::Blur1:
      return "blur 1/2";
    case PostStep::Blur2:
      return "blur 1/4";
    case PostStep::Blur3:
      return "blur 1/8";
    case PostStep::Add:
      return "add";
    case PostStep::Sharpen:
      return "sharpen";
    case PostStep::GlowSharpen:
      return "add+sharpen";
    case PostStep::Final:
      return "final";
  }
  return "?";
}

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

PostChain::PostChain(GpuSource& device, const PostTargets& targets, const PostPasses& passes)
    : device_(device), targets_(targets), passes_(passes) {}

std::span<const PostStep> PostChain::Steps(bool fused) {
  if (fused) return kFusedSteps;
  return kSeparateSteps;
}

void PostChain::Run(const DrawTarget& target, float fade, bool fused) {
  for (PostStep step : Steps(fused)) RunStep(step, target, fade, fused);
}

void PostChain::RunComputePasses(bool fused) {
  for (PostStep step : Steps(fused))
    if (step != PostStep::Final) RunStep(step, DrawTarget{}, 1.0f, fused);
}

void PostChain::DrawFinal(const DrawTarget& target, float fade, bool fused) {
  BindWholeTarget(device_.GetContext(), target);
  const float sizes[2] = {1.0f, 1.0f};
  ShaderProgram& program = passes_.finalProgram;
  program.SetTexture("texInput", &ResultTarget(fused));
  program.SetVector2("v2Sizes", sizes);
  program.SetFloat("fFade", fade);
  program.Apply();
  passes_.finalQuad.Bind();
  passes_.finalQuad.Draw();
  program.SetTexture("texInput", nullptr);
}

void PostChain::Blur(int level) {
  Texture* source = level == 0 ? &targets_.postTargetA : targets_.blurTargets[level - 1];
  const ComputeInput inputs[] = {{"gInputBuffer", source}};
  RunComputePass(passes_.blurPass, inputs, *targets_.blurTargets[level], {"fBlurWidth", kBlurWidths[level]});
}

void PostChain::RunStep(PostStep step, const DrawTarget& target, float fade, bool fused) {
  RenderTarget* glow = targets_.blurTargets[kBlurLevels - 1];
  switch (step) {
    case PostStep::Fxaa: {
      const ComputeInput inputs[] = {{"gInputBuffer", &targets_.sceneTarget}};
      RunComputePass(passes_.fxaaPass, inputs, targets_.postTargetA);
      break;
    }
    case PostStep::Blur1:
      Blur(0);
      break;
    case PostStep::Blur2:
      Blur(1);
      break;
    case PostStep::Blur3:
      Blur(2);
      break;
    case PostStep::Add: {
      const ComputeInput inputs[] = {{"gInput1", &targets_.postTargetA}, {"gInput2", glow}};
      RunComputePass(passes_.addPass, inputs, targets_.postTargetB);
      break;
    }
    case PostStep::Sharpen: {
      const ComputeInput inputs[] = {{"gInputBuffer", &targets_.postTargetB}};
      RunComputePass(passes_.sharpenPass, inputs, targets_.postTargetA, {"fStrength", kSharpenStrength});
      break;
    }
    case PostStep::GlowSharpen: {
      const ComputeInput inputs[] = {{"gInput1", &targets_.postTargetA}, {"gInput2", glow}};
      RunComputePass(passes_.glowSharpenPass, inputs, targets_.postTargetB, {"fStrength", kSharpenStrength});
      break;
    }
    case PostStep::Final:
      DrawFinal(target, fade, fused);
      break;
  }
}

}  // namespace render

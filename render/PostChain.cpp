/*
 * Runs the post-processing of one eye image as a table of steps, which Steps picks and RunStep
 * turns into a compute pass or the final draw. Data moves between two eye-size targets and a blur
 * pyramid, and a step relies on what earlier ones left there, so the table order matters. Create
 * has to succeed before a run can give a full picture. The same fused value must go to the compute
 * passes and the final draw, because it decides which of the two targets holds the result.
 */
#include "render/PostChain.h"

#include "render/ComputePass.h"
#include "render/TargetBinding.h"
#include "shaders/EmbeddedShaders.h"
#include "shaders/EmbeddedSource.h"

namespace render {

namespace {
// Level k blurs over k x 0.03, given as the three float constants: the product
// 3 * 0.03f would round to the float below 0.09f.
constexpr float kBlurWidths[kBlurLevels] = {0.03f, 0.06f, 0.09f};
// Shared by Sharpen and GlowSharpen; different values would make the separate and fused forms give
// different pictures.
constexpr float kSharpenStrength = 0.25f;

// Sharpen reads target B and writes target A, so this form ends with its result in A, as
// ResultTarget(false) expects.
constexpr PostStep kSeparateSteps[] = {PostStep::Fxaa, PostStep::Blur1,   PostStep::Blur2, PostStep::Blur3,
                                       PostStep::Add,  PostStep::Sharpen, PostStep::Final};
// GlowSharpen stands in for Add and Sharpen and writes target B, so this form ends in B.
constexpr PostStep kFusedSteps[] = {PostStep::Fxaa,  PostStep::Blur1,       PostStep::Blur2,
                                    PostStep::Blur3, PostStep::GlowSharpen, PostStep::Final};
constexpr const char* kBlurTargetNames[kBlurLevels] = {"blur target 1/2", "blur target 1/4", "blur target 1/8"};

// Taking the array by reference keeps its size N in the type; a pointer parameter would lose it.
template <size_t N>
bool CompilePass(ComputeShader& pass, const unsigned char (&source)[N]) {
  return pass.Compile(SourceText(source), StoredLength(source), "main");
}
}  // namespace

// Index 0 is the half-size level. For a 1000 x 600 eye the result is 500 x 300, 250 x 150 and 125
// x 75.
std::array<TargetSize, kBlurLevels> BlurTargetSizes(uint32_t eyeWidth, uint32_t eyeHeight) {
  std::array<TargetSize, kBlurLevels> sizes;
  uint32_t width = eyeWidth, height = eyeHeight;
  for (TargetSize& size : sizes) {
    // The shift drops an odd remainder: a side of 15 becomes 7, 3 and 1, while a side of 7 would
    // end at 0.
    width >>= 1;
    height >>= 1;
    size = {width, height};
  }
  return sizes;
}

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
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "?";
}

// True only if the texture with its views and, when asked for, the unordered-access view were all
// made.
bool CreateEyeTarget(RenderTarget& target, uint32_t width, uint32_t height, bool unorderedAccess) {
  bool ok = target.Create(width, height, kEyeTargetFormat, nullptr);
  // The view call stands left of the &&, so it is attempted even after a failed Create, and the
  // result stays false.
  if (unorderedAccess) ok = target.CreateUnorderedAccessView() && ok;
  return ok;
}

// The lower limit is checked first, so the device is only asked about sizes the pyramid can take.
// The blur levels share the format and are smaller, so the eye size is the one to test.
std::string EyeSizeRefusal(GpuSource& device, uint32_t width, uint32_t height) {
  if (width < kSmallestEyeSide || height < kSmallestEyeSide)
    return "too small: the post-processing halves each side " + std::to_string(kBlurLevels) +
           " times and needs at least " + std::to_string(kSmallestEyeSide);
  std::string why;
  if (!gpu::TextureFits(device.GetDevice(), width, height, kEyeTargetFormat, &why)) return "too large: " + why;
  return "";
}

// Nothing is compiled or allocated on the GPU by this code; Create does that. The device and the
// input are kept as references, so both must outlive the chain. The quad is given the final
// program's vertex stage, which is why finalProgram is declared before finalQuad.
PostChain::PostChain(GpuSource& device, Texture& input)
    : postTargetA(device),
      postTargetB(device),
      blurPass(device, "BlurPass"),
      blurTargets{RenderTarget(device), RenderTarget(device), RenderTarget(device)},
      addPass(device, "AddPass"),
      sharpenPass(device, "SharpenPass"),
      glowSharpenPass(device, "GlowSharpenPass"),
      fxaaPass(device, "FxaaPass"),
      finalProgram(device, "FinalProgram"),
      finalQuad(device, finalProgram.GetVertexShader()),
      device_(device),
      input_(input) {}

// Each part is attempted even after an earlier one failed, so Missing() lists all the failures of
// this call and not just the first.
bool PostChain::Create(uint32_t width, uint32_t height) {
  missing_.Clear();
  if (width < kSmallestEyeSide || height < kSmallestEyeSide) {
    const std::string what = "post chain (eye images below " + std::to_string(kSmallestEyeSide) + " a side)";
    missing_.Note(false, what.c_str());
    return false;
  }
  missing_.Note(CreateEyeTarget(postTargetA, width, height, true), "post target A");
  missing_.Note(CreateEyeTarget(postTargetB, width, height, true), "post target B");
  missing_.Note(CompilePass(blurPass, kBlurPassSource), "blur pass");
  // Sizes, targets and names share one index, so the three lists must keep the same order, largest
  // level first.
  const auto blurSizes = BlurTargetSizes(width, height);
  for (int k = 0; k < kBlurLevels; ++k)
    missing_.Note(CreateEyeTarget(blurTargets[k], blurSizes[k].width, blurSizes[k].height, true), kBlurTargetNames[k]);
  missing_.Note(CompilePass(addPass, kAddPassSource), "add pass");
  missing_.Note(CompilePass(sharpenPass, kSharpenPassSource), "sharpen pass");
  missing_.Note(CompilePass(glowSharpenPass, kGlowSharpenPassSource), "fused add+sharpen pass");
  missing_.Note(CompilePass(fxaaPass, kFxaaPassSource), "FXAA pass");
  missing_.Note(finalProgram.Compile(SourceText(kFinalProgramSource), StoredLength(kFinalProgramSource),
                                     kPixelStage | kVertexStage),
                "final program");
  // This follows the program's compile because meshes take their input signature from the vertex
  // stage's code.
  missing_.Note(finalQuad.CreateBuffers(), "final quad");
  return missing_.Empty();
}

// The spans point at constant tables with static storage, so they stay valid after the call.
std::span<const PostStep> PostChain::Steps(bool fused) {
  if (fused) return kFusedSteps;
  return kSeparateSteps;
}

void PostChain::Run(const DrawTarget& target, float fade, bool fused) {
  for (PostStep step : Steps(fused)) RunStep(step, target, fade, fused);
}

// The empty target and the fade of 1 are placeholders: only the Final step reads them, and it is
// skipped here.
void PostChain::RunComputePasses(bool fused) {
  for (PostStep step : Steps(fused))
    if (step != PostStep::Final) RunStep(step, DrawTarget{}, 1.0f, fused);
}

// Expects the compute passes to have run with the same `fused`; otherwise it draws whatever the
// other target holds.
void PostChain::DrawFinal(const DrawTarget& target, float fade, bool fused) {
  BindWholeTarget(device_.GetContext(), target);
  const float sizes[2] = {1.0f, 1.0f};
  finalProgram.SetTexture("texInput", &ResultTarget(fused));
  finalProgram.SetVector2("v2Sizes", sizes);
  finalProgram.SetFloat("fFade", fade);
  // The vector and the fade only reach a CPU copy when set, so Apply, which uploads them, has to
  // come after the setters.
  finalProgram.Apply();
  finalQuad.Bind();
  finalQuad.Draw();
  // The next run writes this target from a compute pass again, so it must not stay bound as a
  // shader input.
  finalProgram.SetTexture("texInput", nullptr);
}

// Each level reads the one above it, so levels must run in rising order. Level 0 reads target A;
// level 2 reads blurTargets[1], the quarter size, and writes blurTargets[2] with width 0.09.
// `level` must lie in 0 to kBlurLevels - 1, as it is not checked.
void PostChain::Blur(int level) {
  Texture* source = level == 0 ? &postTargetA : &blurTargets[level - 1];
  const ComputeInput inputs[] = {{"gInputBuffer", source}};
  RunComputePass(blurPass, inputs, blurTargets[level], {"fBlurWidth", kBlurWidths[level]});
}

// Does not check that earlier steps have run; a caller that steps by hand must follow the order
// Steps gives.
void PostChain::RunStep(PostStep step, const DrawTarget& target, float fade, bool fused) {
  // The last and smallest level, which has passed through all three blurs.
  RenderTarget* glow = &blurTargets[kBlurLevels - 1];
  switch (step) {
    case PostStep::Fxaa: {
      const ComputeInput inputs[] = {{"gInputBuffer", &input_}};
      RunComputePass(fxaaPass, inputs, postTargetA);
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
    // Target A is an input here, so the sum has to go to B.
    case PostStep::Add: {
      const ComputeInput inputs[] = {{"gInput1", &postTargetA}, {"gInput2", glow}};
      RunComputePass(addPass, inputs, postTargetB);
      break;
    }
    // This overwrites the anti-aliased image in A, so Add cannot be repeated afterwards without
    // running Fxaa again.
    case PostStep::Sharpen: {
      const ComputeInput inputs[] = {{"gInputBuffer", &postTargetB}};
      RunComputePass(sharpenPass, inputs, postTargetA, {"fStrength", kSharpenStrength});
      break;
    }
    // A is still being read while the pass writes, so the result goes to B and A keeps the
    // anti-aliased image.
    case PostStep::GlowSharpen: {
      const ComputeInput inputs[] = {{"gInput1", &postTargetA}, {"gInput2", glow}};
      RunComputePass(glowSharpenPass, inputs, postTargetB, {"fStrength", kSharpenStrength});
      break;
    }
    case PostStep::Final:
      DrawFinal(target, fade, fused);
      break;
  }
}

}  // namespace render

/*
 * Makes the targets, shaders and quad of one eye size in a single call, folding the separate
 * results into one answer. A failure does not stop the later parts from being attempted, but the
 * answer does not say which part failed.
 */
#include "render/PostResources.h"

#include "shaders/EmbeddedShaders.h"

namespace render {

namespace {
template <size_t N>
bool CompilePass(ComputeShader& pass, const unsigned char (&source)[N]) {
  return pass.Compile(SourceText(source), StoredLength(source), "main");
}
}  // namespace

PostResources::PostResources(GpuSource& device)
    : sceneTarget(device),
      postTargetA(device),
      postTargetB(device),
      blurTargets{RenderTarget(device), RenderTarget(device), RenderTarget(device)},
      fxaaPass(device),
      blurPass(device),
      addPass(device),
      sharpenPass(device),
      glowSharpenPass(device),
      finalProgram(device),
      finalQuad(device, finalProgram.GetVertexShader()),
      chain(device,
            PostTargets{sceneTarget, postTargetA, postTargetB, {&blurTargets[0], &blurTargets[1], &blurTargets[2]}},
            PostPasses{fxaaPass, blurPass, addPass, sharpenPass, glowSharpenPass, finalProgram, finalQuad}) {}

bool PostResources::Create(uint32_t width, uint32_t height) {
  // Made without the unordered-access view: the scene is drawn into this target and the chain only
  // reads it.
  bool ok = CreateEyeTarget(sceneTarget, width, height, false);
  // The call stands left of `&& ok` here and below; the other way round, the first failure would
  // skip every later part.
  ok = CreateEyeTarget(postTargetA, width, height, true) && ok;
  ok = CreateEyeTarget(postTargetB, width, height, true) && ok;
  // Listed from the half size down, the order in which the blur levels feed each other.
  RenderTarget* const blurList[kBlurLevels] = {&blurTargets[0], &blurTargets[1], &blurTargets[2]};
  ok = CreateBlurTargets(blurList, width, height) && ok;
  ok = CompilePass(fxaaPass, kFxaaPassSource) && ok;
  ok = CompilePass(blurPass, kBlurPassSource) && ok;
  ok = CompilePass(addPass, kAddPassSource) && ok;
  ok = CompilePass(sharpenPass, kSharpenPassSource) && ok;
  ok = CompilePass(glowSharpenPass, kGlowSharpenPassSource) && ok;
  ok = finalProgram.Compile(SourceText(kFinalProgramSource), StoredLength(kFinalProgramSource),
                            kPixelStage | kVertexStage) &&
       ok;
  // Comes after the program's compile, since the quad's input signature is taken from its vertex
  // stage.
  ok = finalQuad.CreateBuffers() && ok;
  return ok;
}

}  // namespace render

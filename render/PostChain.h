// The post-processing of one eye, after the scene pass: anti-aliasing into
// PostTargetA, three blur levels at half, quarter and eighth size, the
// eighth-size glow added back into PostTargetB, a sharpen back into
// PostTargetA, and the final quad that writes the gamma-shaped, faded result
// into the target it is given (the eye image).
// Every step leaves nothing bound as a compute input or output.
//
// The chain can run fused: the glow add then happens inside the sharpen's
// reads (one pass from PostTargetA and the glow into PostTargetB, which the
// final quad reads), so the sum is never written and read back. Both forms
// give the same bytes. The fused pass samples each sum it needs (nine per
// texel) where the add pass samples it once, so it only pays where sampling
// is cheap and memory is not; the frame uses it only when asked to.
#pragma once

#include <cstdint>
#include <span>

#include "render/ComputeShader.h"
#include "render/DrawTarget.h"
#include "render/GpuSource.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/ShaderProgram.h"

namespace render {

constexpr int kBlurLevels = 3;

struct PostTargets {
  RenderTarget& sceneTarget;               // the scene is drawn here
  RenderTarget& postTargetA;               // eye size, with an unordered-access view
  RenderTarget& postTargetB;               // eye size, with an unordered-access view
  RenderTarget* blurTargets[kBlurLevels];  // each half the previous size
};

struct PostPasses {
  ComputeShader& fxaaPass;
  ComputeShader& blurPass;
  ComputeShader& addPass;
  ComputeShader& sharpenPass;
  ComputeShader& glowSharpenPass;  // the add and the sharpen in one pass
  ShaderProgram& finalProgram;
  Mesh& finalQuad;  // a ScreenQuadMesh built with finalProgram's vertex stage
};

// The steps of the chain, in the order they run.
enum class PostStep { Fxaa, Blur1, Blur2, Blur3, Add, Sharpen, GlowSharpen, Final };
const char* PostStepName(PostStep step);

// The format of every eye-size target: the largest texels the show makes.
constexpr gpu::Format kEyeTargetFormat = gpu::kFormatR32G32B32A32Float;

// An eye-size RGBA float target, with the view compute passes write through
// when `unorderedAccess` is set.
bool CreateEyeTarget(RenderTarget& target, uint32_t width, uint32_t height, bool unorderedAccess);
// Each level from the previous width and height shifted right by one,
// starting from the eye size, each with an unordered-access view.
bool CreateBlurTargets(RenderTarget* const (&targets)[kBlurLevels], uint32_t width, uint32_t height);

class PostChain {
 public:
  PostChain(GpuSource& device, const PostTargets& targets, const PostPasses& passes);

  // The steps of the separate or the fused form.
  static std::span<const PostStep> Steps(bool fused);

  // The whole chain into `target`; `fade` 1 shows the picture, 0 gives black.
  void Run(const DrawTarget& target, float fade, bool fused = false);
  // Every step but the final quad; the result is in ResultTarget(fused).
  void RunComputePasses(bool fused = false);
  // One step; `fused` says which form it belongs to, since the final quad
  // reads where that form leaves its result. `target` and `fade` are the
  // final quad's.
  void RunStep(PostStep step, const DrawTarget& target, float fade, bool fused = false);
  // The final quad from the result of the compute passes into `target`,
  // bound alone over all of it.
  void DrawFinal(const DrawTarget& target, float fade, bool fused = false);

  // Where the compute passes leave the sharpened image.
  RenderTarget& ResultTarget(bool fused) { return fused ? targets_.postTargetB : targets_.postTargetA; }

 private:
  void Blur(int level);

  GpuSource& device_;
  PostTargets targets_;
  PostPasses passes_;
};

}  // namespace render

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
//
// The chain owns everything it runs on but its input: the eye-size targets,
// the blur pyramid, the passes, the final program and its quad. It is made
// for one eye size and reads the scene target it is given.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "render/ComputeShader.h"
#include "render/DrawTarget.h"
#include "render/GpuSource.h"
#include "render/MissingParts.h"
#include "render/RenderTarget.h"
#include "render/ScreenQuadMesh.h"
#include "render/ShaderProgram.h"

namespace render {

// The blur pyramid: kBlurLevels levels below the eye size, each the previous
// width and height shifted right by one (unsigned).
constexpr int kBlurLevels = 3;
// The smallest eye side the pyramid takes: its halvings leave at least one
// texel on each side of the smallest level.
constexpr uint32_t kSmallestEyeSide = 1u << kBlurLevels;

struct TargetSize {
  uint32_t width = 0;
  uint32_t height = 0;
};
std::array<TargetSize, kBlurLevels> BlurTargetSizes(uint32_t eyeWidth, uint32_t eyeHeight);

// The steps of the chain, in the order they run.
enum class PostStep { Fxaa, Blur1, Blur2, Blur3, Add, Sharpen, GlowSharpen, Final };
const char* PostStepName(PostStep step);

// The format of every eye-size target: the largest texels the show makes.
constexpr gpu::Format kEyeTargetFormat = gpu::kFormatR32G32B32A32Float;

// An eye-size RGBA float target, with the view compute passes write through
// when `unorderedAccess` is set.
bool CreateEyeTarget(RenderTarget& target, uint32_t width, uint32_t height, bool unorderedAccess);

// Why eye images of width x height cannot go through the chain on `device`,
// as "too small: ..." or "too large: ...", or empty when they can. A side
// below kSmallestEyeSide would leave a blur level of no texels; a target
// larger than the device holds would be left empty.
std::string EyeSizeRefusal(GpuSource& device, uint32_t width, uint32_t height);

class PostChain {
 public:
  // The chain reads `input`, an eye-size target the scene is drawn into.
  PostChain(GpuSource& device, Texture& input);
  PostChain(const PostChain&) = delete;
  PostChain& operator=(const PostChain&) = delete;

  // Makes, for eye images of width x height and in this order: PostTargetA
  // and B, the blur pass and pyramid, the add, sharpen, fused and FXAA
  // passes, the final program and its quad. A size the pyramid cannot take
  // is refused with nothing made. True when everything was made; Missing()
  // names what was not, and a part that failed binds as none.
  bool Create(uint32_t width, uint32_t height);
  const MissingParts& Missing() const { return missing_; }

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
  RenderTarget& ResultTarget(bool fused) { return fused ? postTargetB : postTargetA; }

  // Declared in the order Create makes them, so they go in reverse.
  RenderTarget postTargetA;  // FXAA output, glow input, sharpen output, final input
  RenderTarget postTargetB;  // glow sum, sharpen input; the fused form's result
  ComputeShader blurPass;
  RenderTarget blurTargets[kBlurLevels];  // half, quarter, eighth of the eye
  ComputeShader addPass;
  ComputeShader sharpenPass;
  ComputeShader glowSharpenPass;  // the add and the sharpen in one pass
  ComputeShader fxaaPass;
  ShaderProgram finalProgram;
  ScreenQuadMesh finalQuad;  // built with finalProgram's vertex stage

 private:
  void Blur(int level);

  GpuSource& device_;
  Texture& input_;
  MissingParts missing_;
};

}  // namespace render

// The post-processing of one eye, after the scene pass and after the eye
// image was made the render target: anti-aliasing into PostTargetA, three
// blur levels at half, quarter and eighth size, the eighth-size glow added
// back into PostTargetB, a sharpen back into PostTargetA, and the final quad
// that writes the gamma-shaped, faded result into the current render target.
// Every step leaves nothing bound as a compute input or output.
#pragma once

#include <cstdint>

#include "render/ComputeShader.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/ShaderProgram.h"

namespace render {

constexpr int kBlurLevels = 3;

struct PostTargets {
  RenderTarget& sceneTarget;   // the scene is drawn here
  RenderTarget& postTargetA;   // eye size, with an unordered-access view
  RenderTarget& postTargetB;   // eye size, with an unordered-access view
  RenderTarget* blurTargets[kBlurLevels];   // each half the previous size
};

struct PostPasses {
  ComputeShader& fxaaPass;
  ComputeShader& blurPass;
  ComputeShader& addPass;
  ComputeShader& sharpenPass;
  ShaderProgram& finalProgram;
  Mesh& finalQuad;   // a ScreenQuadMesh built with finalProgram's vertex stage
};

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
  PostChain(const PostTargets& targets, const PostPasses& passes);

  // The whole chain; `fade` 1 shows the picture, 0 gives black.
  void Run(float fade);
  // Anti-aliasing, blurs, glow and sharpen; the result is in PostTargetA.
  void RunComputePasses();
  // The final quad from PostTargetA into the current render target.
  void DrawFinal(float fade);

 private:
  PostTargets targets_;
  PostPasses passes_;
};

}  // namespace render

// Everything the post-processing chain needs for one eye size, made in one
// call from the embedded sources: the targets, the four compute passes, the
// final program and its quad, and the chain over them. The demo builds these
// objects one by one in its own order; tools and tests that only need the
// chain take this.
#pragma once

#include <cstdint>

#include "render/ComputeShader.h"
#include "render/PostChain.h"
#include "render/RenderTarget.h"
#include "render/ScreenQuadMesh.h"
#include "render/ShaderProgram.h"

namespace render {

class PostResources {
 public:
  explicit PostResources(GpuSource& device);

  // False when any target, pass or the program failed; the rest is made all
  // the same, and failed parts bind as none.
  bool Create(uint32_t width, uint32_t height);

  RenderTarget sceneTarget;
  RenderTarget postTargetA;
  RenderTarget postTargetB;
  RenderTarget blurTargets[kBlurLevels];
  ComputeShader fxaaPass;
  ComputeShader blurPass;
  ComputeShader addPass;
  ComputeShader sharpenPass;
  ComputeShader glowSharpenPass;
  ShaderProgram finalProgram;
  ScreenQuadMesh finalQuad;
  PostChain chain;
};

}  // namespace render

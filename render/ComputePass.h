// The one way a compute pass is run: bind its inputs and output, set its
// scalar, dispatch over the output, then unbind output and inputs (inputs in
// reverse order) so the next pass may read what this one wrote and write
// what it read.
#pragma once

#include <span>

#include "render/ComputeShader.h"

namespace render {

struct ComputeInput {
  const char* name;
  Texture* texture;
};

struct ComputeParameter {
  const char* name = nullptr;  // none: the pass has no scalar
  float value = 0.0f;
};

void RunComputePass(ComputeShader& pass, std::span<const ComputeInput> inputs, Texture& output,
                    ComputeParameter parameter = {});

}  // namespace render

#include "render/ComputePass.h"

namespace render {

namespace {
constexpr const char* kOutputName = "gOutputBuffer";
}

void RunComputePass(ComputeShader& pass, std::span<const ComputeInput> inputs, Texture& output,
                    ComputeParameter parameter) {
  for (const ComputeInput& input : inputs) pass.SetTexture(input.name, input.texture);
  pass.SetUnorderedAccess(kOutputName, &output);
  if (parameter.name) pass.SetFloat(parameter.name, parameter.value);
  pass.Dispatch();
  pass.SetUnorderedAccess(kOutputName, nullptr);
  for (auto input = inputs.rbegin(); input != inputs.rend(); ++input) pass.SetTexture(input->name, nullptr);
}

}  // namespace render

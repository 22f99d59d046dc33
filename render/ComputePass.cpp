/*
 * Runs one compute pass from binding to unbinding; a name the shader lacks is reported and the
 * pass still runs.
 */
#include "render/ComputePass.h"

#include "render/UndeclaredNames.h"

namespace render {

namespace {
constexpr const char* kOutputName = "gOutputBuffer";

// A pass that compiled declares every name it is run with.
void Declared(ComputeShader& pass, bool declared, const char* setter, const char* name) {
  // A pass that failed to compile is left out, since the missing name is then not the cause.
  if (!declared && pass.IsCompiled()) ReportUndeclaredName(pass.GetName(), setter, name);
}
}  // namespace

void RunComputePass(ComputeShader& pass, std::span<const ComputeInput> inputs, Texture& output,
                    ComputeParameter parameter) {
  for (const ComputeInput& input : inputs)
    Declared(pass, pass.SetTexture(input.name, input.texture), "SetTexture", input.name);
  Declared(pass, pass.SetUnorderedAccess(kOutputName, &output), "SetUnorderedAccess", kOutputName);
  if (parameter.name) Declared(pass, pass.SetFloat(parameter.name, parameter.value), "SetFloat", parameter.name);
  pass.Dispatch();
  // Must follow Dispatch: unbinding also zeroes the extents from which the group counts are worked
  // out.
  pass.SetUnorderedAccess(kOutputName, nullptr);
  for (auto input = inputs.rbegin(); input != inputs.rend(); ++input) pass.SetTexture(input->name, nullptr);
}

}  // namespace render

/*
 * Treats up to three shader stages as one program. Compile records which stages belong to it, and
 * that mask then steers both binding and parameter setting. A parameter is offered to every stage
 * in the mask, and the answers are combined to find names that none of them declares. Constants
 * set by name reach the GPU at the next Apply, so setters come before it.
 */
#include "render/ShaderProgram.h"

#include "render/UndeclaredNames.h"

namespace render {

// All three stage objects exist whatever the mask, and they share the program's name in reports.
ShaderProgram::ShaderProgram(GpuSource& device, const char* name)
    : device_(device),
      name_(name),
      pixelShader_(device, name),
      vertexShader_(device, name),
      geometryShader_(device, name) {}

ShaderProgram::~ShaderProgram() = default;

bool ShaderProgram::Compile(const char* source, int32_t length, uint32_t stageMask) {
  // Stored before compiling, so after a failure the mask still names the stages asked for, not
  // those that work.
  this->stageMask_ = stageMask;
  if ((stageMask & kPixelStage) && !pixelShader_.Compile(source, length, "ps_main")) return false;
  if ((stageMask & kVertexStage) && !vertexShader_.Compile(source, length, "vs_main")) return false;
  if ((stageMask & kGeometryStage) && !geometryShader_.Compile(source, length, "gs_main")) return false;
  return true;
}

void ShaderProgram::Apply() {
  if (stageMask_ & kPixelStage) pixelShader_.Bind();
  if (stageMask_ & kVertexStage) vertexShader_.Bind();
  if (stageMask_ & kGeometryStage)
    geometryShader_.Bind();
  else
    geometryShader_.UnbindGeometryShader();
}

template <typename Set>
void ShaderProgram::ForEachStage(Set set) {
  if (stageMask_ & kPixelStage) set(pixelShader_);
  if (stageMask_ & kVertexStage) set(vertexShader_);
  if (stageMask_ & kGeometryStage) set(geometryShader_);
}

// Offers the value to each stage and reports the name only if every stage in the mask is compiled
// and none took it. With an empty mask `judged` starts false, so nothing is reported.
template <typename Set>
void ShaderProgram::SetOnStages(const char* setter, const char* name, Set set) {
  // Only compiled stages can tell: a stage that failed has already said why.
  bool declared = false, judged = stageMask_ != 0;
  ForEachStage([&](Shader& stage) {
    // set(stage) must stand left of the ||: reversed, a name taken by the pixel stage would never
    // be sent to the vertex stage.
    declared = set(stage) || declared;
    // One uncompiled stage makes this false for good, because that stage might have declared the
    // name.
    judged = stage.IsCompiled() && judged;
  });
  if (judged && !declared) ReportUndeclaredName(name_, setter, name);
}

void ShaderProgram::SetFloat(const char* name, float value) {
  SetOnStages("SetFloat", name, [&](Shader& stage) { return stage.SetFloat(name, value); });
}
void ShaderProgram::SetVector2(const char* name, const float v[2]) {
  SetOnStages("SetVector2", name, [&](Shader& stage) { return stage.SetVector2(name, v); });
}
void ShaderProgram::SetVector3(const char* name, const float v[3]) {
  SetOnStages("SetVector3", name, [&](Shader& stage) { return stage.SetVector3(name, v); });
}
void ShaderProgram::SetVector4(const char* name, const float v[4]) {
  SetOnStages("SetVector4", name, [&](Shader& stage) { return stage.SetVector4(name, v); });
}
void ShaderProgram::SetMatrix(const char* name, const float m[16]) {
  SetOnStages("SetMatrix", name, [&](Shader& stage) { return stage.SetMatrix(name, m); });
}
// Passing null removes the binding on each stage that declares the name, as the final
// post-processing draw does once it is done.
void ShaderProgram::SetTexture(const char* name, Texture* texture) {
  SetOnStages("SetTexture", name, [&](Shader& stage) { return stage.SetTexture(name, texture); });
}

}  // namespace render

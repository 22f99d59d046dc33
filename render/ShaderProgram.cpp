#include "render/ShaderProgram.h"

namespace render {

ShaderProgram::ShaderProgram(GpuSource& device)
    : device_(device), pixelShader_(device), vertexShader_(device), geometryShader_(device) {}

ShaderProgram::~ShaderProgram() = default;

bool ShaderProgram::Compile(const char* source, int32_t length, uint32_t stageMask) {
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

void ShaderProgram::SetFloat(const char* name, float value) {
  ForEachStage([&](Shader& stage) { stage.SetFloat(name, value); });
}
void ShaderProgram::SetVector2(const char* name, const float v[2]) {
  ForEachStage([&](Shader& stage) { stage.SetVector2(name, v); });
}
void ShaderProgram::SetVector3(const char* name, const float v[3]) {
  ForEachStage([&](Shader& stage) { stage.SetVector3(name, v); });
}
void ShaderProgram::SetVector4(const char* name, const float v[4]) {
  ForEachStage([&](Shader& stage) { stage.SetVector4(name, v); });
}
void ShaderProgram::SetMatrix(const char* name, const float m[16]) {
  ForEachStage([&](Shader& stage) { stage.SetMatrix(name, m); });
}
void ShaderProgram::SetTexture(const char* name, Texture* texture) {
  ForEachStage([&](Shader& stage) { stage.SetTexture(name, texture); });
}

}  // namespace render

#include "render/ShaderProgram.h"

namespace render {

ShaderProgram::ShaderProgram(GpuSource& device)
    : device(device), pixelShader(device), vertexShader(device), geometryShader(device) {}

ShaderProgram::~ShaderProgram() = default;

bool ShaderProgram::Compile(const char* source, int32_t length, uint32_t stageMask) {
  this->stageMask = stageMask;
  if ((stageMask & kPixelStage) && !pixelShader.Compile(source, length, "ps_main")) return false;
  if ((stageMask & kVertexStage) && !vertexShader.Compile(source, length, "vs_main")) return false;
  if ((stageMask & kGeometryStage) && !geometryShader.Compile(source, length, "gs_main")) return false;
  return true;
}

void ShaderProgram::Apply() {
  if (stageMask & kPixelStage) pixelShader.Bind();
  if (stageMask & kVertexStage) vertexShader.Bind();
  if (stageMask & kGeometryStage)
    geometryShader.Bind();
  else
    geometryShader.UnbindGeometryShader();
}

template <typename Set>
void ShaderProgram::ForEachStage(Set set) {
  if (stageMask & kPixelStage) set(pixelShader);
  if (stageMask & kVertexStage) set(vertexShader);
  if (stageMask & kGeometryStage) set(geometryShader);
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

// What the scene draws with: one HLSL source compiled into a pixel, a vertex
// and optionally a geometry stage ("ps_main", "vs_main", "gs_main"), bound
// together and fed parameters by name through every stage it has. A stage
// that does not declare a name ignores it, so each parameter reaches exactly
// the stages that use it.
#pragma once

#include <cstdint>

#include "render/GeometryShader.h"
#include "render/PixelShader.h"
#include "render/VertexShader.h"

namespace render {

enum StageBit : uint32_t {
  kPixelStage = 1,
  kVertexStage = 2,
  kGeometryStage = 4,
};

class ShaderProgram {
 public:
  // `name` (its source's name) says which program speaks in reports.
  explicit ShaderProgram(GpuSource& device, const char* name = "shader program");
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;
  virtual ~ShaderProgram();

  // Compiles the stages in `stageMask`, pixel first, and stops at the first
  // failure; stages not compiled bind none.
  bool Compile(const char* source, int32_t length, uint32_t stageMask);
  // Binds every stage the program has; a program without a geometry stage
  // switches off one left from an earlier draw.
  void Apply();

  // Each setter reaches every stage that declares the name; a name none of
  // the compiled stages declares is reported under GPU validation.
  void SetFloat(const char* name, float value);
  void SetVector2(const char* name, const float v[2]);
  void SetVector3(const char* name, const float v[3]);
  void SetVector4(const char* name, const float v[4]);
  void SetMatrix(const char* name, const float m[16]);
  void SetTexture(const char* name, Texture* texture);

  uint32_t GetStageMask() const { return stageMask_; }
  PixelShader& GetPixelShader() { return pixelShader_; }
  // Meshes take their input signature from this stage's code.
  VertexShader& GetVertexShader() { return vertexShader_; }
  GeometryShader& GetGeometryShader() { return geometryShader_; }

 private:
  // Calls `set` on each stage present, pixel, vertex, geometry.
  template <typename Set>
  void ForEachStage(Set set);
  // `set` on each stage, which says whether the stage declares `name`.
  template <typename Set>
  void SetOnStages(const char* setter, const char* name, Set set);

  GpuSource& device_;
  const char* name_;
  uint32_t stageMask_ = 0;
  PixelShader pixelShader_;
  VertexShader vertexShader_;
  GeometryShader geometryShader_;
};

}  // namespace render

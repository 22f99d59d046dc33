// One pipeline stage compiled at run time from HLSL text. Callers never see
// registers or byte offsets: constants, textures and compute outputs are set
// by their HLSL names and found through reflection. Constant writes land in a
// CPU shadow of the stage's first constant buffer, which reaches the GPU in
// one piece on the next Bind or Dispatch. Names a stage does not declare are
// ignored, which lets a program send every parameter to all its stages.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/Gpu.h"
#include "gpu/ShaderCompiler.h"
#include "render/GpuSource.h"

namespace render {

class Texture;

// Length argument of Compile meaning "the source is zero-terminated".
constexpr int32_t kZeroTerminated = -1;

class Shader {
 public:
  // `name` says which shader speaks in its reports (its source's name).
  explicit Shader(GpuSource& device, const char* name = "shader");
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;
  virtual ~Shader();

  // `length` bytes of `source` (kZeroTerminated: up to the zero), for the
  // stage's profile and `entryPoint`. False on a compile error, whose text
  // goes to DebugReport with the shader's name; the stage then binds none.
  virtual bool Compile(const char* source, int32_t length, const char* entryPoint) = 0;
  // Uploads the constants if they changed and makes this the stage's shader.
  virtual void Bind() = 0;
  // Binds `view` (or none) where the stage declares `name`; false when it
  // declares no such resource.
  virtual bool SetShaderResource(const char* name, gpu::ShaderResourceView* view) = 0;

  // Copies `size` bytes into the named constant. Refused when the stage has
  // no such constant or `size` exceeds its declared size. Each setter says
  // whether the stage declares the name, so that the caller, who knows
  // whether some stage must, can report a name nobody declares.
  bool SetVariable(const char* name, const void* data, uint32_t size);
  bool SetFloat(const char* name, float value);
  bool SetVector2(const char* name, const float v[2]);
  bool SetVector3(const char* name, const float v[3]);
  bool SetVector4(const char* name, const float v[4]);
  // Sixteen floats row by row, row-vector convention; copied unchanged.
  bool SetMatrix(const char* name, const float m[16]);
  // The texture's shader-resource view, or none to remove the binding.
  bool SetTexture(const char* name, Texture* texture);
  // Disables the geometry stage for the following draws.
  void UnbindGeometryShader();

  const char* GetName() const { return name_; }
  // Whether the stage compiled and was reflected: only then does a name it
  // does not take say anything about the name.
  bool IsCompiled() const { return reflection_ != nullptr; }
  gpu::Blob* GetCode() { return code_; }
  gpu::ShaderReflection* GetReflection() { return reflection_; }
  uint32_t GetConstantBufferSize() const { return shadowSize_; }
  const uint8_t* GetShadow() const { return shadow_.data(); }
  bool IsDirty() const { return dirty_; }
  // Constant-buffer uploads issued so far.
  uint32_t GetUploadCount() const { return uploadCount_; }

 protected:
  // Compiles into `code`; the stage class then creates its shader and calls
  // Reflect. Releases whatever an earlier compile left.
  bool CompileCode(const char* source, int32_t length, const char* entryPoint, const char* profile);
  bool Reflect();
  void UploadConstants();
  void FlushConstants();
  // Bind point of the named resource; false when the stage does not declare it.
  bool FindResource(const char* name, uint32_t* bindPoint);

  GpuSource& device_;
  const char* name_;
  gpu::ShaderReflection* reflection_ = nullptr;
  gpu::Blob* code_ = nullptr;
  gpu::Buffer* constantBuffer_ = nullptr;
  gpu::ShaderReflectionConstantBuffer* constantBufferReflection_ = nullptr;  // owned by reflection
  std::vector<uint8_t> shadow_;
  uint32_t shadowSize_ = 0;
  bool dirty_ = true;
  uint32_t uploadCount_ = 0;

 private:
  void ReleaseCompiled();
};

}  // namespace render

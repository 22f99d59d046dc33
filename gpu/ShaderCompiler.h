// Run-time HLSL compilation and reflection, with the meaning of D3DCompile and
// D3DReflect: HLSL text in, a code blob out (SPIR-V inside, plus what the
// device needs to bind it), and a reflection object answering the questions the
// renderer asks by name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gpu/Gpu.h"

namespace gpu {

// Compiles `size` bytes of HLSL `source` (no terminating zero needed) for
// `entryPoint` and a profile "vs_4_0", "ps_4_0", "gs_4_0" or "cs_5_0" (the
// profile picks the stage; the shader model digits are accepted as given).
// On success *code receives the blob and *errors nullptr; on failure the
// result is kFail, *code is nullptr and *errors (when non-null) holds the
// compiler's message text.
Result Compile(const void* source, size_t size, const char* entryPoint, const char* profile, Blob** code,
               Blob** errors);

struct ShaderDesc {
  uint32_t ConstantBuffers = 0;  // constant buffers the compiled code keeps
  uint32_t BoundResources = 0;
  uint32_t InputParameters = 0;
  uint32_t OutputParameters = 0;
};

struct ShaderBufferDesc {
  const char* Name = nullptr;
  uint32_t Variables = 0;
  uint32_t Size = 0;  // bytes, a multiple of 16
};

// Offsets follow Direct3D's packing for scalars, vectors and 4x4 matrices (a
// float after a float3 shares its register). Arrays and smaller matrices give
// each element or column a whole register and round their size up to one, so
// members after them sit later than Direct3D would put them; the offsets
// reported are always the ones the GPU reads.
struct ShaderVariableDesc {
  const char* Name = nullptr;
  uint32_t StartOffset = 0;  // bytes from the buffer's start
  uint32_t Size = 0;         // declared bytes
};

enum class ShaderInputType : uint32_t { ConstantBuffer = 0, Texture = 2, Sampler = 3, UavReadWrite = 4 };

struct ShaderInputBindDesc {
  const char* Name = nullptr;
  ShaderInputType Type = ShaderInputType::Texture;
  uint32_t BindPoint = 0;  // slot number of its kind in its stage (t#, s#, u#, b#)
  uint32_t BindCount = 1;
};

struct SignatureParameterDesc {
  const char* SemanticName = nullptr;
  uint32_t SemanticIndex = 0;
  uint32_t Register = 0;
  uint32_t ComponentType = 0;  // 1 uint32, 2 sint32, 3 float32
  uint8_t Mask = 0;            // components declared
};

class ShaderReflectionVariable {
 public:
  // Fails (kFail) for the placeholder returned for an undeclared name.
  virtual Result GetDesc(ShaderVariableDesc* desc) = 0;

 protected:
  ~ShaderReflectionVariable() = default;
};

class ShaderReflectionConstantBuffer {
 public:
  virtual Result GetDesc(ShaderBufferDesc* desc) = 0;
  // Never null: an undeclared name gives a placeholder whose GetDesc fails.
  virtual ShaderReflectionVariable* GetVariableByName(const char* name) = 0;

 protected:
  ~ShaderReflectionConstantBuffer() = default;
};

// Owns every object it hands out; they live as long as the reflection does.
// The input signature lists the inputs the entry point reads; an input it
// declares but never reads is left out by the compiler, and so is not
// required of an input layout either.
class ShaderReflection : public Object {
 public:
  virtual Result GetDesc(ShaderDesc* desc) = 0;
  // Null for an index beyond ConstantBuffers.
  virtual ShaderReflectionConstantBuffer* GetConstantBufferByIndex(uint32_t index) = 0;
  virtual Result GetResourceBindingDescByName(const char* name, ShaderInputBindDesc* desc) = 0;
  virtual Result GetInputParameterDesc(uint32_t index, SignatureParameterDesc* desc) = 0;
  virtual uint32_t GetThreadGroupSize(uint32_t* x, uint32_t* y, uint32_t* z) = 0;  // returns x*y*z
};

Result Reflect(const void* code, size_t size, ShaderReflection** out);

}  // namespace gpu

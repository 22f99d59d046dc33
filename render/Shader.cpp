/*
 * Holds what the pipeline stages have in common: compiling, reflection and constants. CompileCode
 * fills the code, and Reflect then reads the layout of the first constant buffer and makes a CPU
 * shadow and a GPU buffer of that size. Setters write to the shadow and mark it dirty;
 * FlushConstants sends it over in one copy when needed. Textures bypass the shadow and are bound
 * by the stage class directly.
 */
#include "render/Shader.h"

#include <cstring>
#include <string>

#include "gpu/ReleaseIfPresent.h"
#include "render/DebugReport.h"
#include "render/GpuSource.h"
#include "render/Texture.h"

namespace render {

Shader::Shader(GpuSource& device, const char* name) : device_(device), name_(name) {}

Shader::~Shader() { ReleaseCompiled(); }

// Returns the stage to its uncompiled state, so it serves both the destructor and a recompile. The
// constant-buffer reflection belongs to reflection_, so its pointer is only cleared, not released.
void Shader::ReleaseCompiled() {
  ReleaseIfPresent(code_);
  ReleaseIfPresent(constantBuffer_);
  shadow_.clear();
  shadowSize_ = 0;
  constantBufferReflection_ = nullptr;
  ReleaseIfPresent(reflection_);
}

// Whatever an earlier compile left is gone even if this one fails, so a failed recompile does not
// keep the old shader.
bool Shader::CompileCode(const char* source, int32_t length, const char* entryPoint, const char* profile) {
  ReleaseCompiled();
  // A new compile gets a new buffer, so the constants count as unsent.
  dirty_ = true;
  // kZeroTerminated is -1 and the lowest length accepted; -2 is refused here, before it could turn
  // into a huge size_t below.
  if (!source || !entryPoint || length < kZeroTerminated) {
    DebugReport((std::string(name_) + ": shader source missing or length invalid").c_str());
    return false;
  }
  size_t size = length == kZeroTerminated ? std::strlen(source) : static_cast<size_t>(length);
  gpu::Blob* errors = nullptr;
  if (!gpu::Succeeded(gpu::Compile(source, size, entryPoint, profile, &code_, &errors))) {
    std::string text = std::string(name_) + ": " + entryPoint + " (" + profile + ") did not compile";
    if (errors) {
      std::string said(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
      while (!said.empty() && (said.back() == '\n' || said.back() == '\0' || said.back() == ' ')) said.pop_back();
      text += ":\n" + said;
    }
    DebugReport(text.c_str());
    ReleaseIfPresent(errors);
    ReleaseIfPresent(code_);
    return false;
  }
  // The error blob is released on success too, as a compiler can hand back warnings with working
  // code.
  ReleaseIfPresent(errors);
  return true;
}

// Needs the code of a successful CompileCode, as code_ is used unchecked. Only constant buffer 0
// is shadowed, so constants in any other buffer cannot be set by name.
bool Shader::Reflect() {
  if (!gpu::Succeeded(gpu::Reflect(code_->GetBufferPointer(), code_->GetBufferSize(), &reflection_))) return false;
  gpu::ShaderDesc desc{};
  if (!gpu::Succeeded(reflection_->GetDesc(&desc))) return false;
  // A stage without constants is valid: shadowSize_ stays 0, and the constant setters then answer
  // false.
  if (desc.ConstantBuffers == 0) return true;

  constantBufferReflection_ = reflection_->GetConstantBufferByIndex(0);
  if (!constantBufferReflection_) return false;
  gpu::ShaderBufferDesc bufferDesc{};
  if (!gpu::Succeeded(constantBufferReflection_->GetDesc(&bufferDesc))) return false;
  shadowSize_ = bufferDesc.Size;
  if (shadowSize_ == 0) return true;

  // Zero-filled so that a constant nobody set reads the same on every run.
  shadow_.assign(shadowSize_, 0);
  gpu::BufferDesc buffer;
  buffer.ByteWidth = shadowSize_;
  buffer.Usage = gpu::Usage::Dynamic;
  buffer.BindFlags = gpu::kBindConstantBuffer;
  buffer.CPUAccessFlags = gpu::kCpuAccessWrite;
  gpu::SubresourceData initial;
  // The buffer starts with the same zeros as the shadow, so the two agree from the beginning.
  initial.pSysMem = shadow_.data();
  return gpu::Succeeded(device_.GetDevice()->CreateBuffer(&buffer, &initial, &constantBuffer_));
}

// The answer means "this stage declares the name", not "the value was stored". Sending the 8 bytes
// of SetVector2 to a 4-byte constant copies nothing, makes a report and still returns true. The
// bounds test subtracts the offset from the shadow size instead of adding to it, so the unsigned
// sum cannot wrap.
bool Shader::SetVariable(const char* name, const void* data, uint32_t size) {
  if (shadowSize_ == 0 || !constantBufferReflection_ || !name || !data) return false;
  gpu::ShaderReflectionVariable* variable = constantBufferReflection_->GetVariableByName(name);
  gpu::ShaderVariableDesc desc{};
  if (!variable || !gpu::Succeeded(variable->GetDesc(&desc))) return false;
  // A write past the variable would corrupt its neighbours or run off the
  // shadow copy; it is refused whole rather than truncated.
  if (size > desc.Size || desc.StartOffset > shadowSize_ || size > shadowSize_ - desc.StartOffset) {
    DebugReport((std::string(name_) + ": a write to " + name + " larger than its declaration").c_str());
    // Answering false would make ShaderProgram report a declared name as undeclared.
    return true;
  }
  // A write shorter than the constant is allowed and leaves its remaining bytes as they were.
  std::memcpy(shadow_.data() + desc.StartOffset, data, size);
  dirty_ = true;
  return true;
}

bool Shader::SetFloat(const char* name, float value) { return SetVariable(name, &value, sizeof(float)); }
bool Shader::SetVector2(const char* name, const float v[2]) { return SetVariable(name, v, 2 * sizeof(float)); }
bool Shader::SetVector3(const char* name, const float v[3]) { return SetVariable(name, v, 3 * sizeof(float)); }
bool Shader::SetVector4(const char* name, const float v[4]) { return SetVariable(name, v, 4 * sizeof(float)); }
bool Shader::SetMatrix(const char* name, const float m[16]) { return SetVariable(name, m, 16 * sizeof(float)); }

// Unlike the constants, this does not wait for the next bind. A null texture clears the slot.
bool Shader::SetTexture(const char* name, Texture* texture) {
  return SetShaderResource(name, texture ? texture->GetShaderResourceView() : nullptr);
}

void Shader::UnbindGeometryShader() { device_.GetContext()->GSSetShader(nullptr); }

void Shader::UploadConstants() {
  if (shadowSize_ == 0 || !constantBuffer_) return;
  gpu::DeviceContext* context = device_.GetContext();
  gpu::MappedSubresource mapped;
  // With a lost device the shadow cannot reach the GPU; staying dirty makes
  // the next bind try again.
  if (!gpu::Succeeded(context->Map(constantBuffer_, 0, gpu::MapType::WriteDiscard, 0, &mapped)) || !mapped.pData)
    return;
  // WriteDiscard leaves the old contents undefined, so the whole shadow is copied even if one
  // constant changed.
  std::memcpy(mapped.pData, shadow_.data(), shadowSize_);
  context->Unmap(constantBuffer_, 0);
  ++uploadCount_;
  dirty_ = false;
}

// Several setter calls between two binds cost one upload, and none is made when nothing was set.
void Shader::FlushConstants() {
  if (!dirty_) return;
  if (shadowSize_ == 0 || !constantBuffer_) {
    // With no buffer there is nothing to send, so the flag is cleared to spare later binds this
    // check.
    dirty_ = false;
    return;
  }
  UploadConstants();
}

// Leaves `bindPoint` untouched when it returns false, so callers must test the result before using
// it. A stage that was never reflected answers false for every name.
bool Shader::FindResource(const char* name, uint32_t* bindPoint) {
  if (!reflection_ || !name) return false;
  gpu::ShaderInputBindDesc desc{};
  if (!gpu::Succeeded(reflection_->GetResourceBindingDescByName(name, &desc))) return false;
  *bindPoint = desc.BindPoint;
  return true;
}

}  // namespace render

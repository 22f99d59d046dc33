// Shared fixture for the GPU layer's tests: a headless device, shader
// compilation that fails the test on error, and a check that the Vulkan
// validation layer stayed silent.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/gpu/ShaderCompiler.h"

namespace gpu::testing {

// Owns one reference, like the renderer's members do.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      Reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  ~Ref() { Reset(); }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  T** Out() {
    Reset();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

inline Ref<Blob> CompileOrFail(const std::string& source, const char* entry, const char* profile) {
  Ref<Blob> code, errors;
  Result r = Compile(source.data(), source.size(), entry, profile, code.Out(), errors.Out());
  EXPECT_EQ(r, kOk) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  return code;
}

class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TakeValidationMessages();
    ASSERT_EQ(CreateDevice(device.Out(), context.Out()), kOk);
  }
  void TearDown() override {
    context.Reset();
    device.Reset();
    for (const std::string& m : TakeValidationMessages()) ADD_FAILURE() << "validation: " << m;
  }

  struct Target {
    Ref<Texture2D> texture;
    Ref<RenderTargetView> rtv;
    Ref<ShaderResourceView> srv;
    Ref<UnorderedAccessView> uav;
  };
  Target MakeTarget(uint32_t w, uint32_t h, Format format = kFormatR32G32B32A32Float,
                    uint32_t bind = kBindRenderTarget | kBindShaderResource | kBindUnorderedAccess) {
    Target t;
    Texture2DDesc d;
    d.Width = w;
    d.Height = h;
    d.Format = format;
    d.BindFlags = bind;
    EXPECT_EQ(device->CreateTexture2D(&d, nullptr, t.texture.Out()), kOk);
    if (!t.texture) return t;
    if (bind & kBindRenderTarget) {
      EXPECT_EQ(device->CreateRenderTargetView(t.texture.get(), nullptr, t.rtv.Out()), kOk);
    }
    if (bind & kBindShaderResource) {
      EXPECT_EQ(device->CreateShaderResourceView(t.texture.get(), nullptr, t.srv.Out()), kOk);
    }
    if (bind & kBindUnorderedAccess) {
      EXPECT_EQ(device->CreateUnorderedAccessView(t.texture.get(), nullptr, t.uav.Out()), kOk);
    }
    return t;
  }
  void SetTarget(RenderTargetView* rtv, uint32_t w, uint32_t h, DepthStencilView* dsv = nullptr) {
    context->OMSetRenderTargets(1, &rtv, dsv);
    Viewport vp;
    vp.Width = static_cast<float>(w);
    vp.Height = static_cast<float>(h);
    context->RSSetViewports(1, &vp);
  }
  // Compiles and creates the vs_main / ps_main pair of one source.
  void MakeGraphics(const std::string& source, Ref<VertexShader>* vs, Ref<PixelShader>* ps,
                    Ref<Blob>* vsCodeOut = nullptr) {
    Ref<Blob> vsCode = CompileOrFail(source, "vs_main", "vs_4_0");
    Ref<Blob> psCode = CompileOrFail(source, "ps_main", "ps_4_0");
    ASSERT_TRUE(vsCode && psCode);
    ASSERT_EQ(device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), vs->Out()), kOk);
    ASSERT_EQ(device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), ps->Out()), kOk);
    if (vsCodeOut) *vsCodeOut = std::move(vsCode);
  }
  Ref<Buffer> MakeDynamicConstants(uint32_t bytes) {
    BufferDesc bd;
    bd.ByteWidth = bytes;
    bd.Usage = Usage::Dynamic;
    bd.BindFlags = kBindConstantBuffer;
    bd.CPUAccessFlags = kCpuAccessWrite;
    Ref<Buffer> b;
    EXPECT_EQ(device->CreateBuffer(&bd, nullptr, b.Out()), kOk);
    return b;
  }
  std::vector<float> ReadFloats(Texture2D* t) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(context->ReadBack(t, &bytes), kOk);
    std::vector<float> f(bytes.size() / 4);
    std::memcpy(f.data(), bytes.data(), f.size() * 4);
    return f;
  }

  Ref<Device> device;
  Ref<DeviceContext> context;
};

}  // namespace gpu::testing

// Shared fixture for the GPU layer's tests: a headless device, shader
// compilation that fails the test on error, and a check that the Vulkan
// validation layer stayed silent.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"
#include "gpu/ShaderCompiler.h"

namespace gpu::testing {

// Gives GPU tests their common ground: free functions compile shader source and create shaders and
// constant buffers, and a gtest fixture holds one device and its context for the length of a test.
// The fixture's helpers of the same names pass its own device to the free functions, so code
// without the fixture can call those directly. SetUp empties the validation messages before it
// makes the device, and TearDown reads them after letting the device go, so what is reported
// belongs to that one test. Failures are recorded as gtest expectations, after which a helper may
// still return an empty pointer.
inline RefPtr<Blob> CompileOrFail(const std::string& source, const char* entry, const char* profile) {
  RefPtr<Blob> code, errors;
  Result r = Compile(source.data(), source.size(), entry, profile, code.Put(), errors.Put());
  EXPECT_EQ(r, kOk) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  return code;
}

// Compiles and creates the vs_main / ps_main pair of one source.
inline void MakeGraphics(Device* device, const std::string& source, RefPtr<VertexShader>* vs, RefPtr<PixelShader>* ps,
                         RefPtr<Blob>* vsCodeOut = nullptr) {
  RefPtr<Blob> vsCode = CompileOrFail(source, "vs_main", "vs_4_0");
  RefPtr<Blob> psCode = CompileOrFail(source, "ps_main", "ps_4_0");
  // ASSERT returns from this helper only; the caller carries on with *vs and *ps as they were.
  ASSERT_TRUE(vsCode && psCode);
  ASSERT_EQ(device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), vs->Put()), kOk);
  ASSERT_EQ(device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), ps->Put()), kOk);
  if (vsCodeOut) *vsCodeOut = std::move(vsCode);
}

inline RefPtr<Buffer> MakeDynamicConstants(Device* device, uint32_t bytes) {
  BufferDesc bd;
  bd.ByteWidth = bytes;
  bd.Usage = Usage::Dynamic;
  bd.BindFlags = kBindConstantBuffer;
  bd.CPUAccessFlags = kCpuAccessWrite;
  RefPtr<Buffer> b;
  // EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
  EXPECT_EQ(device->CreateBuffer(&bd, nullptr, b.Put()), kOk);
  return b;
}

class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TakeValidationMessages();
    ASSERT_EQ(CreateDevice(device_.Put(), context_.Put()), kOk);
  }
  void TearDown() override {
    // Released before the messages are read, so that findings raised by the release itself count
    // too.
    context_.Reset();
    device_.Reset();
    for (const std::string& m : TakeValidationMessages()) ADD_FAILURE() << "validation: " << m;
  }

  struct Target {
    RefPtr<Texture2D> texture;
    RefPtr<RenderTargetView> rtv;
    RefPtr<ShaderResourceView> srv;
    RefPtr<UnorderedAccessView> uav;
  };
  Target MakeTarget(uint32_t w, uint32_t h, Format format = kFormatR32G32B32A32Float,
                    uint32_t bind = kBindRenderTarget | kBindShaderResource | kBindUnorderedAccess) {
    Target t;
    Texture2DDesc d;
    d.Width = w;
    d.Height = h;
    d.Format = format;
    d.BindFlags = bind;
    d.MiscFlags = kMiscCopySource;  // read back by the tests
    EXPECT_EQ(device_->CreateTexture2D(&d, nullptr, t.texture.Put()), kOk);
    // Nothing to view; the failure is already recorded.
    if (!t.texture) return t;
    // Each view is made only when its flag is set: bind = kBindRenderTarget fills rtv and leaves
    // srv and uav empty.
    if (bind & kBindRenderTarget) {
      EXPECT_EQ(device_->CreateRenderTargetView(t.texture.get(), nullptr, t.rtv.Put()), kOk);
    }
    if (bind & kBindShaderResource) {
      EXPECT_EQ(device_->CreateShaderResourceView(t.texture.get(), nullptr, t.srv.Put()), kOk);
    }
    if (bind & kBindUnorderedAccess) {
      EXPECT_EQ(device_->CreateUnorderedAccessView(t.texture.get(), nullptr, t.uav.Put()), kOk);
    }
    return t;
  }
  void SetTarget(RenderTargetView* rtv, uint32_t w, uint32_t h, DepthStencilView* dsv = nullptr) {
    context_->OMSetRenderTargets(1, &rtv, dsv);
    Viewport vp;
    vp.Width = static_cast<float>(w);
    vp.Height = static_cast<float>(h);
    context_->RSSetViewports(1, &vp);
  }
  void MakeGraphics(const std::string& source, RefPtr<VertexShader>* vs, RefPtr<PixelShader>* ps,
                    RefPtr<Blob>* vsCodeOut = nullptr) {
    // The qualifier is needed, because the plain name would find this member and not the free
    // function.
    testing::MakeGraphics(device_.get(), source, vs, ps, vsCodeOut);
  }
  RefPtr<Buffer> MakeDynamicConstants(uint32_t bytes) { return testing::MakeDynamicConstants(device_.get(), bytes); }
  // The texture's texels as floats; empty, with the failure recorded, when
  // it cannot be read back (a test indexing it then fails on its size).
  std::vector<float> ReadFloats(Texture2D* t) {
    std::vector<uint8_t> bytes;
    const Result read = context_->ReadBack(t, &bytes);
    EXPECT_EQ(read, kOk) << "ReadBack failed";
    if (read != kOk || bytes.empty()) return {};
    // Four bytes to a float: a 4x4 texture of four-float texels reads back as 256 bytes and gives
    // 64 floats.
    std::vector<float> f(bytes.size() / 4);
    std::memcpy(f.data(), bytes.data(), f.size() * 4);
    return f;
  }

  RefPtr<Device> device_;
  RefPtr<DeviceContext> context_;
};

}  // namespace gpu::testing

/*
 * Runs compute shaders on a real device and reads the resulting texels back as floats. The fixture
 * compiles a shader, finds its constants and output slot by reflection, dispatches it and takes
 * the output off its slot again, so that a later pass can read the texture. On top of that the
 * tests check coverage, the hand-over from dispatch to dispatch to draw, dispatches that must do
 * nothing, and sampler filtering. The expected values are small enough for floats to hold exactly,
 * so only the filtering test needs a tolerance.
 */
#include "tests/gpu/GpuTestSupport.h"

namespace gpu::testing {
namespace {

// Encodes the position in the colour, so a texel written to the wrong place shows. The third
// component also carries the bias, which proves that the constant arrived.
const char* kPatternSource = R"(
cbuffer globals { float fBias; };
RWTexture2D<float4> gOutputBuffer;
[numthreads(32, 16, 1)]
void main(uint3 t : SV_DispatchThreadID) {
  gOutputBuffer[t.xy] = float4(t.x, t.y, t.x * 1000 + t.y + fBias, 1);
}
)";

const char* kDoubleSource = R"(
Texture2D<float4> gInputBuffer; RWTexture2D<float4> gOutputBuffer;
[numthreads(32, 16, 1)]
void main(uint3 t : SV_DispatchThreadID) { gOutputBuffer[t.xy] = gInputBuffer.Load(int3(t.xy, 0)) * 2; }
)";

// Vertex ids 0, 1 and 2 give the clip positions (-1, 1), (3, 1) and (-1, -3), a triangle that
// covers the target without a vertex buffer. The added 0.5 shows that the pixels came through this
// draw.
const char* kShowSource = R"(
Texture2D<float4> texInput;
float4 vs_main(uint id : SV_VertexID) : SV_POSITION {
  float2 p = float2((id << 1) & 2, id & 2);   // one triangle over the whole target
  return float4(p * float2(2, -2) + float2(-1, 1), 0.5, 1);
}
float4 ps_main(float4 p : SV_POSITION) : SV_TARGET { return texInput.Load(int3(p.xy, 0)) + 0.5; }
)";

class ComputeTest : public GpuTest {
 protected:
  // Returns null after a recorded failure if the source does not compile. `codeOut` takes over the
  // blob for callers that want to reflect on it.
  RefPtr<ComputeShader> MakeCompute(const char* source, RefPtr<Blob>* codeOut = nullptr) {
    RefPtr<Blob> code = CompileOrFail(source, "main", "cs_5_0");
    RefPtr<ComputeShader> cs;
    if (code) {
      EXPECT_EQ(device_->CreateComputeShader(code->GetBufferPointer(), code->GetBufferSize(), cs.Put()), kOk);
    }
    if (codeOut) *codeOut = std::move(code);
    return cs;
  }

  // Runs the pattern shader over w x h with the bias set by name.
  void WritePattern(Target& out, uint32_t w, uint32_t h, float bias) {
    RefPtr<Blob> code;
    pattern_ = MakeCompute(kPatternSource, &code);
    RefPtr<ShaderReflection> r;
    ASSERT_EQ(Reflect(code->GetBufferPointer(), code->GetBufferSize(), r.Put()), kOk);
    ShaderVariableDesc v;
    ASSERT_EQ(r->GetConstantBufferByIndex(0)->GetVariableByName("fBias")->GetDesc(&v), kOk);
    ShaderInputBindDesc slot;
    ASSERT_EQ(r->GetResourceBindingDescByName("gOutputBuffer", &slot), kOk);
    // The one float is rounded up to a full 16-byte register.
    globals_ = MakeDynamicConstants(16);
    ASSERT_TRUE(globals_);
    MappedSubresource m;
    ASSERT_EQ(context_->Map(globals_.get(), 0, MapType::WriteDiscard, 0, &m), kOk);
    std::memcpy(static_cast<uint8_t*>(m.pData) + v.StartOffset, &bias, 4);
    context_->Unmap(globals_.get(), 0);
    Buffer* cb = globals_.get();
    UnorderedAccessView* uav = out.uav.get();
    context_->CSSetShader(pattern_.get());
    context_->CSSetConstantBuffers(0, 1, &cb);
    context_->CSSetUnorderedAccessViews(slot.BindPoint, 1, &uav, nullptr);
    // Rounds up to whole groups: 100 x 50 gives (131 / 32, 65 / 16) = 4 x 4 groups, or 128 x 64
    // threads.
    context_->Dispatch((w + 31) / 32, (h + 15) / 16, 1);
    // A texture still bound for writing cannot be read as an input by the next pass, so the slot
    // is emptied.
    UnorderedAccessView* none = nullptr;
    context_->CSSetUnorderedAccessViews(slot.BindPoint, 1, &none, nullptr);
  }

  // Held by the fixture because both stay bound to the context after WritePattern has returned.
  RefPtr<ComputeShader> pattern_;
  RefPtr<Buffer> globals_;
};

TEST_F(ComputeTest, DispatchWritesEveryTexelExactlyAndNothingBeyond) {
  // 100 x 50 is not a whole number of 32 x 16 groups: the extra threads'
  // writes fall outside the texture and are dropped.
  const uint32_t w = 100, h = 50;
  Target out = MakeTarget(w, h);
  WritePattern(out, w, h, 0.5f);
  std::vector<float> px = ReadFloats(out.texture.get());
  ASSERT_EQ(px.size(), size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const float* p = &px[(y * w + x) * 4];
      ASSERT_EQ(p[0], float(x));
      ASSERT_EQ(p[1], float(y));
      // Exact even at the last texel, where 99 * 1000 + 49 + 0.5 = 99049.5.
      ASSERT_EQ(p[2], float(x * 1000 + y) + 0.5f);
      ASSERT_EQ(p[3], 1.0f);
    }
}

TEST_F(ComputeTest, OutputOfOnePassIsSeenByTheNextPassAndByADraw) {
  const uint32_t w = 40, h = 20;
  Target a = MakeTarget(w, h), b = MakeTarget(w, h), shown = MakeTarget(w, h);
  WritePattern(a, w, h, 0.0f);
  // a -> b through a second dispatch, then b sampled by a draw into `shown`,
  // all in one command buffer: only the layer's barriers order them.
  RefPtr<ComputeShader> twice = MakeCompute(kDoubleSource);
  ShaderResourceView* in = a.srv.get();
  UnorderedAccessView* out = b.uav.get();
  context_->CSSetShader(twice.get());
  context_->CSSetShaderResources(0, 1, &in);
  context_->CSSetUnorderedAccessViews(0, 1, &out, nullptr);
  // 2 x 2 groups are 64 x 32 threads, enough for the 40 x 20 texels.
  context_->Dispatch(2, 2, 1);
  UnorderedAccessView* none = nullptr;
  // The draw below reads `b`, so it must first stop being an output.
  context_->CSSetUnorderedAccessViews(0, 1, &none, nullptr);

  RefPtr<VertexShader> vs;
  RefPtr<PixelShader> ps;
  // A fatal failure inside the helper leaves only the helper; the wrapper makes this test stop as
  // well.
  ASSERT_NO_FATAL_FAILURE(MakeGraphics(kShowSource, &vs, &ps));
  SetTarget(shown.rtv.get(), w, h);
  ShaderResourceView* view = b.srv.get();
  context_->VSSetShader(vs.get());
  context_->PSSetShader(ps.get());
  context_->PSSetShaderResources(0, 1, &view);
  context_->IASetInputLayout(nullptr);
  context_->IASetPrimitiveTopology(kTopologyTriangleList);
  context_->Draw(3, 0);
  std::vector<float> px = ReadFloats(shown.texture.get());
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const float* p = &px[(y * w + x) * 4];
      ASSERT_EQ(p[0], 2.0f * x + 0.5f) << x << "," << y;
      // The second pass doubles the pattern and the draw adds 0.5: texel (3, 2) goes from 3002 to
      // 6004 to 6004.5.
      ASSERT_EQ(p[2], 2.0f * (x * 1000 + y) + 0.5f) << x << "," << y;
    }
}

TEST_F(ComputeTest, EmptyDispatchesChangeNothing) {
  const uint32_t w = 32, h = 16;
  Target out = MakeTarget(w, h);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  // Grey is a value the pattern does not write with a zero bias, so any texel written by mistake
  // would stand out.
  context_->ClearRenderTargetView(out.rtv.get(), grey);
  RefPtr<ComputeShader> cs = MakeCompute(kPatternSource);
  UnorderedAccessView* uav = out.uav.get();
  context_->CSSetUnorderedAccessViews(0, 1, &uav, nullptr);
  // Has to come before CSSetShader, as it tests a dispatch with the output bound but no shader.
  context_->Dispatch(1, 1, 1);  // no shader set yet
  context_->CSSetShader(cs.get());
  context_->Dispatch(0, 1, 1);  // zero groups
  for (float v : ReadFloats(out.texture.get())) ASSERT_EQ(v, 0.5f);
  // With no constant buffer bound the shader reads zeros, and still runs.
  context_->Dispatch(1, 1, 1);
  std::vector<float> px = ReadFloats(out.texture.get());
  // Third component of texel (2, 3): 2 * 1000 + 3 plus a bias of zero.
  EXPECT_EQ(px[(3 * w + 2) * 4 + 2], 2003.0f);
}

// A single thread takes one sample at fU, halfway down the only row, and leaves the result in the
// first component.
const char* kSampleSource = R"(
cbuffer globals { float fU; };
Texture2D<float> texInput; SamplerState smp; RWTexture2D<float4> gOutputBuffer;
[numthreads(1, 1, 1)] void main(uint3 t : SV_DispatchThreadID) { gOutputBuffer[t.xy] = texInput.SampleLevel(smp, float2(fU, 0.5), 0); }
)";

TEST_F(ComputeTest, SamplerFilterAndAddressingFollowTheDescription) {
  // Texels 0, 1, 2, 3 along one row; their centres are at u = 0.125 + i / 4.
  const float row[4] = {0, 1, 2, 3};
  Texture2DDesc d;
  d.Width = 4;
  d.Height = 1;
  d.Format = kFormatR32Float;
  d.BindFlags = kBindShaderResource;
  SubresourceData init{row, sizeof row, 0};
  RefPtr<Texture2D> tex;
  RefPtr<ShaderResourceView> srv;
  ASSERT_EQ(device_->CreateTexture2D(&d, &init, tex.Put()), kOk);
  ASSERT_EQ(device_->CreateShaderResourceView(tex.get(), nullptr, srv.Put()), kOk);
  RefPtr<ComputeShader> cs = MakeCompute(kSampleSource);
  Target out = MakeTarget(1, 1);
  globals_ = MakeDynamicConstants(16);
  ASSERT_TRUE(globals_);
  struct Case {
    const char* what;
    Filter filter;
    AddressMode address;
    float u, expected;
  };
  // In texel units the sample lies at u * 4 - 0.5 from the first centre. For u = 0.25 that is 0.5,
  // an even blend of 0 and 1. For u = -0.125 it is -1, exactly on the texel before the first,
  // which wrapping takes from the far end (3) and clamping from the near one (0). Point filtering
  // uses the texel that contains u * 4 = 1.2, number 1.
  const Case cases[] = {
      {"linear halfway between texels 0 and 1", Filter::MinMagLinearMipPoint, AddressMode::Wrap, 0.25f, 0.5f},
      {"point picks the texel under u", Filter::MinMagMipPoint, AddressMode::Wrap, 0.3f, 1.0f},
      {"wrap blends in the far edge", Filter::MinMagLinearMipPoint, AddressMode::Wrap, -0.125f, 3.0f},
      {"clamp repeats the near edge", Filter::MinMagLinearMipPoint, AddressMode::Clamp, -0.125f, 0.0f},
  };
  for (const Case& c : cases) {
    SamplerDesc sd;
    sd.Filter = c.filter;
    sd.AddressU = sd.AddressV = sd.AddressW = c.address;
    // Lives for one turn of the loop; the readback at the end of the turn fetches the result
    // before the sampler is released.
    RefPtr<SamplerState> sampler;
    ASSERT_EQ(device_->CreateSamplerState(&sd, sampler.Put()), kOk);
    MappedSubresource m;
    // Discarding gives the buffer fresh contents, so the value for this case does not disturb what
    // an earlier dispatch read.
    ASSERT_EQ(context_->Map(globals_.get(), 0, MapType::WriteDiscard, 0, &m), kOk);
    std::memcpy(m.pData, &c.u, 4);
    Buffer* cb = globals_.get();
    SamplerState* s = sampler.get();
    ShaderResourceView* view = srv.get();
    UnorderedAccessView* uav = out.uav.get();
    context_->CSSetShader(cs.get());
    context_->CSSetConstantBuffers(0, 1, &cb);
    context_->CSSetSamplers(0, 1, &s);
    context_->CSSetShaderResources(0, 1, &view);
    context_->CSSetUnorderedAccessViews(0, 1, &uav, nullptr);
    context_->Dispatch(1, 1, 1);
    // Filtering weights may be quantised to 1/256 of a texel.
    EXPECT_NEAR(ReadFloats(out.texture.get())[0], c.expected, 0.02f) << c.what;
  }
}

}  // namespace
}  // namespace gpu::testing

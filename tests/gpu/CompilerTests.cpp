/*
 * Compiles small shaders from source and checks what reflection reports about the blobs. A blob
 * goes from CompileOrFail or Compile into Reflect, and the reflection then answers for buffer
 * layouts, bind slots, vertex inputs and thread group sizes. The expected numbers follow
 * Direct3D's rules, since callers place constants and bind resources by them. The last tests cover
 * failure: outputs are cleared, error text comes back and cut blobs are refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "gpu/ShaderCompiler.h"
#include "tests/gpu/GpuTestSupport.h"

namespace gpu::testing {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure the
// caller gets a pointer that may be null, along with a recorded failure.
RefPtr<ShaderReflection> ReflectOrFail(Blob* code) {
  RefPtr<ShaderReflection> r;
  EXPECT_EQ(Reflect(code->GetBufferPointer(), code->GetBufferSize(), r.Put()), kOk);
  return r;
}

// One source with three entry points over the same constant buffer. The vertex stage reads the
// view and projection matrices, ps_main the vectors and the scroll values, and ps_grid none of it.
// matWorld is read by no stage, which shows that unread members still take up their place.
const char* kSceneSource = R"(
cbuffer constants : register(b0) {
  float4x4 matWorld : WORLD; float4x4 matView : VIEW; float4x4 matProjection : PROJECTION;
  float3 v3CameraPosition; float3 v3LightPosition; float fTextureScroll; float4 fScrollStrength;
};
Texture2D texTerrain; SamplerState smp;
struct VI { float3 Pos : POSITION0; float3 Normal : NORMAL0; float3 InstancePosition : TEXCOORD0; float3 InstanceRotation : TEXCOORD1; };
struct VO { float4 p : SV_POSITION; float3 w : TEXCOORD0; };
VO vs_main(VI i) { VO o; float3 p = i.Pos + i.InstancePosition + i.InstanceRotation * i.Normal.x;
  o.p = mul(matProjection, mul(matView, float4(p, 1))); o.w = p; return o; }
float4 ps_main(VO i) : SV_TARGET { float s = texTerrain.SampleLevel(smp, i.w.xz, 0).r;
  return float4(v3CameraPosition + v3LightPosition * fTextureScroll * s, fScrollStrength.x); }
// The grid backdrop: its pixel stage reads no constant at all.
float4 ps_grid(VO i) : SV_TARGET { float2 m = frac(i.w.xy * 32); return float4(m, 0, 1); }
)";

// Where a constant is expected in its buffer; offset and size are in bytes.
struct VariableCase {
  const char* name;
  uint32_t offset;
  uint32_t size;
};

// Checks the first constant buffer against the whole list: its size, the number of variables and
// the place of each. The size may exceed the end of the last variable, as it is rounded up to a
// 16-byte register.
void ExpectLayout(ShaderReflection* r, uint32_t bufferSize, std::initializer_list<VariableCase> vars) {
  ShaderReflectionConstantBuffer* cb = r->GetConstantBufferByIndex(0);
  ASSERT_NE(cb, nullptr);
  ShaderBufferDesc bd;
  ASSERT_EQ(cb->GetDesc(&bd), kOk);
  EXPECT_EQ(bd.Size, bufferSize);
  EXPECT_EQ(bd.Variables, vars.size());
  for (const VariableCase& v : vars) {
    ShaderVariableDesc vd;
    ASSERT_EQ(cb->GetVariableByName(v.name)->GetDesc(&vd), kOk) << v.name;
    EXPECT_EQ(vd.StartOffset, v.offset) << v.name;
    EXPECT_EQ(vd.Size, v.size) << v.name;
  }
  ShaderVariableDesc vd;
  // Looking up an unknown name still gives an object that can be called, and the failure shows in
  // its GetDesc.
  EXPECT_EQ(cb->GetVariableByName("notDeclared")->GetDesc(&vd), kFail);
}

TEST(Compiler, ConstantBufferOffsetsFollowDirect3DPacking) {
  // Three matrices of 64 bytes end at 192. The camera position fills 192 to 204, and the 4 bytes
  // left in that register cannot hold the next float3, which moves to 208. The scroll float fits
  // behind it at 220, and the last float4 ends at 240.
  RefPtr<Blob> ps = CompileOrFail(kSceneSource, "ps_main", "ps_4_0");
  ASSERT_TRUE(ps);
  RefPtr<ShaderReflection> r = ReflectOrFail(ps.get());
  // A float after a float3 shares its register; unread matWorld keeps its place.
  ExpectLayout(r.get(), 240,
               {{"matWorld", 0, 64},
                {"matView", 64, 64},
                {"matProjection", 128, 64},
                {"v3CameraPosition", 192, 12},
                {"v3LightPosition", 208, 12},
                {"fTextureScroll", 220, 4},
                {"fScrollStrength", 224, 16}});

  // p0 and p1 fill the first register exactly. p2 ends at 24, where 8 bytes are too few for p3, so
  // p3 starts at 32 and p4 fits behind it at 44. fFade ends at 60, which rounds up to 64.
  const std::string packing = R"(
cbuffer pack { float p0; float3 p1; float2 p2; float3 p3; float p4; float2 v2Sizes; float fFade; };
float4 main() : SV_TARGET { return p0 + p1.x + p2.x + p3.x + p4 + v2Sizes.x + fFade; })";
  RefPtr<Blob> pp = CompileOrFail(packing, "main", "ps_4_0");
  ASSERT_TRUE(pp);
  // No vector straddles a 16-byte register boundary.
  ExpectLayout(ReflectOrFail(pp.get()).get(), 64,
               {{"p0", 0, 4},
                {"p1", 4, 12},
                {"p2", 16, 8},
                {"p3", 32, 12},
                {"p4", 44, 4},
                {"v2Sizes", 48, 8},
                {"fFade", 56, 4}});
}

TEST(Compiler, AStageReadingNoneOfItsConstantsHasNoConstantBuffer) {
  struct Case {
    const char* entry;
    const char* profile;
    uint32_t constantBuffers;
  };
  // The constant buffer is declared but empty, so it must not be reported.
  const std::string compute = R"(
cbuffer globals { };
Texture2D<float4> gInput1; Texture2D<float4> gInput2; SamplerState smp; RWTexture2D<float4> gOutputBuffer;
[numthreads(32, 16, 1)] void main(uint3 t : SV_DispatchThreadID) {
  gOutputBuffer[t.xy] = gInput1.SampleLevel(smp, t.xy, 0) + gInput2.SampleLevel(smp, t.xy, 0); })";
  // The same source gives different counts, because what counts is what the entry point reads and
  // not what the file declares.
  for (const Case& c : {Case{"vs_main", "vs_4_0", 1}, Case{"ps_main", "ps_4_0", 1}, Case{"ps_grid", "ps_4_0", 0}}) {
    RefPtr<Blob> code = CompileOrFail(kSceneSource, c.entry, c.profile);
    ASSERT_TRUE(code);
    ShaderDesc d;
    ASSERT_EQ(ReflectOrFail(code.get())->GetDesc(&d), kOk);
    EXPECT_EQ(d.ConstantBuffers, c.constantBuffers) << c.entry;
  }
  RefPtr<Blob> cs = CompileOrFail(compute, "main", "cs_5_0");
  ASSERT_TRUE(cs);
  RefPtr<ShaderReflection> r = ReflectOrFail(cs.get());
  ShaderDesc d;
  ASSERT_EQ(r->GetDesc(&d), kOk);
  EXPECT_EQ(d.ConstantBuffers, 0u);
  // An index past the end gives null, unlike a lookup of a variable by an unknown name.
  EXPECT_EQ(r->GetConstantBufferByIndex(0), nullptr);
}

TEST(Compiler, BindPointsAreDirect3DSlotsPerKind) {
  const std::string source = R"(
cbuffer first : register(b2) { float a; };
cbuffer second { float b; };
Texture2D<float4> tFixed : register(t3); Texture2D<float4> tAuto; SamplerState smp; RWTexture2D<float4> gOutputBuffer;
[numthreads(32, 16, 1)] void main(uint3 t : SV_DispatchThreadID) {
  gOutputBuffer[t.xy] = tFixed.SampleLevel(smp, 0, 0) + tAuto.SampleLevel(smp, 0, 0) + a + b; })";
  RefPtr<Blob> cs = CompileOrFail(source, "main", "cs_5_0");
  ASSERT_TRUE(cs);
  RefPtr<ShaderReflection> r = ReflectOrFail(cs.get());
  struct Case {
    const char* name;
    ShaderInputType type;
    uint32_t slot;
  };
  // Slots are numbered separately for constant buffers, textures, samplers and outputs, so four of
  // these resources can sit at slot 0. A resource without a register takes a free slot of its
  // kind: with b2 and t3 fixed, `second` gets b0 and `tAuto` gets t0.
  for (const Case& c :
       {Case{"first", ShaderInputType::ConstantBuffer, 2}, Case{"second", ShaderInputType::ConstantBuffer, 0},
        Case{"tFixed", ShaderInputType::Texture, 3}, Case{"tAuto", ShaderInputType::Texture, 0},
        Case{"smp", ShaderInputType::Sampler, 0}, Case{"gOutputBuffer", ShaderInputType::UavReadWrite, 0}}) {
    ShaderInputBindDesc b;
    ASSERT_EQ(r->GetResourceBindingDescByName(c.name, &b), kOk) << c.name;
    EXPECT_EQ(b.Type, c.type) << c.name;
    EXPECT_EQ(b.BindPoint, c.slot) << c.name;
  }
  ShaderInputBindDesc b;
  EXPECT_NE(r->GetResourceBindingDescByName("gInputBuffer", &b), kOk);
  uint32_t x = 0, y = 0, z = 0;
  // The return value is the number of threads in a group, 32 x 16 x 1 = 512.
  EXPECT_EQ(r->GetThreadGroupSize(&x, &y, &z), 512u);
  EXPECT_EQ(x, 32u);
  EXPECT_EQ(y, 16u);
  EXPECT_EQ(z, 1u);
}

TEST(Compiler, VertexInputSignatureCarriesSemanticsInOrder) {
  RefPtr<Blob> vs = CompileOrFail(kSceneSource, "vs_main", "vs_4_0");
  ASSERT_TRUE(vs);
  RefPtr<ShaderReflection> r = ReflectOrFail(vs.get());
  ShaderDesc d;
  ASSERT_EQ(r->GetDesc(&d), kOk);
  ASSERT_EQ(d.InputParameters, 4u);
  const std::pair<std::string, uint32_t> expected[] = {
      {"POSITION", 0}, {"NORMAL", 0}, {"TEXCOORD", 0}, {"TEXCOORD", 1}};
  for (uint32_t i = 0; i < 4; ++i) {
    SignatureParameterDesc p;
    ASSERT_EQ(r->GetInputParameterDesc(i, &p), kOk);
    // The parameters come in the order of the struct's members, and the two TEXCOORD inputs differ
    // only by index.
    EXPECT_EQ(p.SemanticName, expected[i].first);
    EXPECT_EQ(p.SemanticIndex, expected[i].second);
    EXPECT_EQ(p.ComponentType, 3u);
    // One bit per component: the inputs are float3, so the lowest three are set.
    EXPECT_EQ(p.Mask, 0x7);
  }
}

TEST(Compiler, ErrorsComeBackAsTheCompilersText) {
  const std::string bad = "float4 main() : SV_TARGET { return undefinedThing; }";
  // A pointer that is not null and must not be followed; it shows that a failed Compile clears its
  // output and does not just leave it alone.
  Blob* code = reinterpret_cast<Blob*>(1);
  RefPtr<Blob> errors;
  EXPECT_EQ(Compile(bad.data(), bad.size(), "main", "ps_4_0", &code, errors.Put()), kFail);
  EXPECT_EQ(code, nullptr);
  ASSERT_TRUE(errors);
  // Building the string without a length relies on the error text ending in a zero byte.
  const std::string text(static_cast<const char*>(errors->GetBufferPointer()));
  EXPECT_NE(text.find("undefinedThing"), std::string::npos) << text;

  // A source passed with its length and no terminating zero compiles as is.
  const std::string good = "float4 main() : SV_TARGET { return 1; }garbage after the stored length";
  RefPtr<Blob> ok;
  // The position of "garbage" is the length of the good part. Reading past it would bring in words
  // that do not compile.
  EXPECT_EQ(Compile(good.data(), good.find("garbage"), "main", "ps_4_0", ok.Put(), nullptr), kOk);
  // A hull shader profile is refused, and the error output may be null even when compiling fails.
  EXPECT_EQ(Compile(good.data(), good.find("garbage"), "main", "hs_5_0", &code, nullptr), kFail);

  ShaderReflection* r = reinterpret_cast<ShaderReflection*>(1);
  // The array is longer than its text, so zero bytes follow it.
  const char junk[16] = "not a blob";
  EXPECT_EQ(Reflect(junk, sizeof junk, &r), kInvalidArg);
  EXPECT_EQ(r, nullptr);
}

TEST(Compiler, EveryTruncatedBlobIsRefused) {
  RefPtr<Blob> vs = CompileOrFail(kSceneSource, "vs_main", "vs_4_0");
  ASSERT_TRUE(vs);
  const auto* bytes = static_cast<const uint8_t*>(vs->GetBufferPointer());
  // Stops one short of the full size, as the whole blob is valid. Length 0 is among the cases.
  for (size_t n = 0; n < vs->GetBufferSize(); ++n) {
    std::vector<uint8_t> cut(bytes, bytes + n);  // a copy, so reading past n is caught by the sanitisers
    ShaderReflection* r = nullptr;
    ASSERT_EQ(Reflect(cut.data(), cut.size(), &r), kInvalidArg) << "length " << n;
    ASSERT_EQ(r, nullptr);
  }
}

}  // namespace
}  // namespace gpu::testing

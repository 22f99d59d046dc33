// Prints the GPU layer's costs: per draw call and per dispatch (recording
// plus a share of the submission), and a full instanced floor-sized draw.
// Usage: gpu_bench [calls=2000] [instancedFrames=3]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"
#include "gpu/ShaderCompiler.h"

using namespace gpu;

namespace {

// The steady clock never steps back, so the difference of two readings is a true duration; a
// single reading means nothing by itself.
double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool CompileTo(const char* source, const char* entry, const char* profile, RefPtr<Blob>* out) {
  RefPtr<Blob> errors;
  if (Compile(source, std::strlen(source), entry, profile, out->Put(), errors.Put()) == kOk) return true;
  // The error blob may be empty even after a failure, hence the fallback to an empty text.
  std::fprintf(stderr, "compile %s failed: %s\n", entry,
               errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  return false;
}

// One source holds all three stages, so they share the constant block: a 64-byte matrix and a
// 16-byte colour. The factor 0.009 shrinks the unit sphere to a diameter of 0.018, just under the
// 0.02 between instances, so neighbours don't touch.
const char* kSource = R"(
cbuffer constants { float4x4 matView; float4 v4Colour; };
struct VI { float3 Pos : POSITION0; float3 Normal : NORMAL0; float3 InstancePosition : TEXCOORD0; };
struct VO { float4 p : SV_POSITION; float3 n : TEXCOORD0; };
VO vs_main(VI i) { VO o; o.p = mul(matView, float4(i.Pos * 0.009 + i.InstancePosition, 1)); o.n = i.Normal; return o; }
float4 ps_main(VO i) : SV_TARGET { return v4Colour * (0.5 + 0.5 * normalize(i.n).z); }
RWTexture2D<float4> gOutputBuffer;
[numthreads(32, 16, 1)] void cs_main(uint3 t : SV_DispatchThreadID) { gOutputBuffer[t.xy] = v4Colour + t.x; }
)";

// A UV sphere of 26 x 15 quads, 2 340 vertices as a plain triangle list.
std::vector<float> Sphere() {
  std::vector<float> v;
  auto point = [&](int s, int t) {
    // s runs once round and t from pole to pole. At s = 26 the angle is a full turn, so the last
    // column closes the seam without wrapping the index.
    const float th = 6.2831853f * s / 26, ph = 3.1415926f * t / 15;
    const float n[3] = {std::sin(ph) * std::cos(th), std::cos(ph), std::sin(ph) * std::sin(th)};
    // On a unit sphere the normal equals the position, so the same three floats go in twice: 24
    // bytes per vertex, the stride BindDraw gives.
    for (int k = 0; k < 2; ++k) v.insert(v.end(), n, n + 3);  // position and normal
  };
  for (int t = 0; t < 15; ++t)
    for (int s = 0; s < 26; ++s) {
      // Two triangles without shared vertices make six per quad, and 26 x 15 x 6 = 2 340. In the
      // top row the first triangle has two corners on the pole and covers no area.
      point(s, t), point(s + 1, t), point(s + 1, t + 1);
      point(s, t), point(s + 1, t + 1), point(s, t + 1);
    }
  return v;
}

// Holds the device and the pipeline objects used by all three measurements. Init must succeed
// before the other methods are called. Members are released in reverse order, so the device
// reference goes last.
struct Bench {
  RefPtr<Device> device;
  RefPtr<DeviceContext> context;
  RefPtr<Blob> vsCode, psCode, csCode;
  RefPtr<VertexShader> vs;
  RefPtr<PixelShader> ps;
  RefPtr<ComputeShader> cs;
  RefPtr<InputLayout> layout;
  RefPtr<Buffer> constants, mesh, instances;
  RefPtr<RasterizerState> noCull;

  bool Init() {
    if (CreateDevice(device.Put(), context.Put()) != kOk) return false;
    if (!CompileTo(kSource, "vs_main", "vs_4_0", &vsCode) || !CompileTo(kSource, "ps_main", "ps_4_0", &psCode) ||
        !CompileTo(kSource, "cs_main", "cs_5_0", &csCode))
      return false;
    device->CreateVertexShader(vsCode->GetBufferPointer(), vsCode->GetBufferSize(), vs.Put());
    device->CreatePixelShader(psCode->GetBufferPointer(), psCode->GetBufferSize(), ps.Put());
    device->CreateComputeShader(csCode->GetBufferPointer(), csCode->GetBufferSize(), cs.Put());
    // Slot 0 advances per vertex, with the normal 12 bytes in, after three floats; slot 1 advances
    // once per instance. The semantic names must match the VI struct in the shader source.
    const InputElementDesc e[] = {{"POSITION", 0, kFormatR32G32B32Float, 0, 0, InputClassification::PerVertex, 0},
                                  {"NORMAL", 0, kFormatR32G32B32Float, 0, 12, InputClassification::PerVertex, 0},
                                  {"TEXCOORD", 0, kFormatR32G32B32Float, 1, 0, InputClassification::PerInstance, 1}};
    device->CreateInputLayout(e, 3, vsCode->GetBufferPointer(), vsCode->GetBufferSize(), layout.Put());
    BufferDesc cb;
    // 64 bytes of matrix and 16 of colour, the same 20 floats that SetConstants copies.
    cb.ByteWidth = 80;
    // Dynamic usage with CPU write access is what lets SetConstants map the buffer with
    // WriteDiscard.
    cb.Usage = Usage::Dynamic;
    cb.BindFlags = kBindConstantBuffer;
    cb.CPUAccessFlags = kCpuAccessWrite;
    device->CreateBuffer(&cb, nullptr, constants.Put());
    std::vector<float> sphere = Sphere();
    BufferDesc vb;
    vb.ByteWidth = static_cast<uint32_t>(sphere.size() * 4);
    vb.BindFlags = kBindVertexBuffer;
    SubresourceData init{sphere.data(), 0, 0};
    device->CreateBuffer(&vb, &init, mesh.Put());
    std::vector<float> grid;
    // A 100 x 100 grid, 0.02 apart: i = 0 sits at (-0.99, -0.99) and i = 9999 at (0.99, 0.99), so
    // at scale 1 the instances fill the whole view.
    for (int i = 0; i < 10000; ++i)
      grid.insert(grid.end(), {-0.99f + 0.02f * (i % 100), -0.99f + 0.02f * (i / 100), 0.5f});
    // The description is reused with its vertex-buffer flag; only the size changes, to 10 000 x 12
    // = 120 000 bytes.
    vb.ByteWidth = static_cast<uint32_t>(grid.size() * 4);
    init.pSysMem = grid.data();
    device->CreateBuffer(&vb, &init, instances.Put());
    RasterizerDesc rd;
    // Without culling the winding of the sphere's triangles doesn't matter.
    rd.CullMode = CullMode::None;
    device->CreateRasterizerState(&rd, noCull.Put());
    // The creation calls above are not checked one by one; a pointer still null here makes the
    // whole setup fail.
    return vs && ps && cs && layout && constants && mesh && instances && noCull;
  }

  void SetConstants(float scale) {
    MappedSubresource m;
    if (context->Map(constants.get(), 0, MapType::WriteDiscard, 0, &m) != kOk) return;
    // A diagonal matrix reads the same by rows or by columns, so the packing order can't matter.
    // Depth is halved: an instance at z 0.5 lands at 0.25, well inside the 0 to 1 range. The last
    // four floats are the colour.
    float data[20] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 1, 0.5f, 0.25f, 1};
    std::memcpy(m.pData, data, sizeof data);
  }

  void BindDraw(uint32_t instanceStride) {
    Buffer* streams[2] = {mesh.get(), instances.get()};
    const uint32_t strides[2] = {24, instanceStride}, offsets[2] = {0, 0};
    context->IASetInputLayout(layout.get());
    context->IASetVertexBuffers(0, 2, streams, strides, offsets);
    context->IASetPrimitiveTopology(kTopologyTriangleList);
    context->VSSetShader(vs.get());
    context->PSSetShader(ps.get());
    Buffer* constantSlots[1] = {constants.get()};
    context->VSSetConstantBuffers(0, 1, constantSlots);
    context->PSSetConstantBuffers(0, 1, constantSlots);
    context->RSSetState(noCull.get());
  }
};

// A float colour texture and a depth texture of one size. The colour texture can be drawn into and
// also written by the compute shader, so one small target serves both per-call measurements.
struct Target {
  RefPtr<Texture2D> colour, depth;
  RefPtr<RenderTargetView> rtv;
  RefPtr<UnorderedAccessView> uav;
  RefPtr<DepthStencilView> dsv;
  bool Init(Device* d, uint32_t w, uint32_t h) {
    Texture2DDesc td;
    td.Width = w;
    td.Height = h;
    td.Format = kFormatR32G32B32A32Float;
    td.BindFlags = kBindRenderTarget | kBindShaderResource | kBindUnorderedAccess;
    d->CreateTexture2D(&td, nullptr, colour.Put());
    // Width and height carry over from the colour texture, as depth and colour must match in size.
    td.Format = kFormatD24UnormS8Uint;
    td.BindFlags = kBindDepthStencil;
    d->CreateTexture2D(&td, nullptr, depth.Put());
    // The views are made from the textures, so both must exist before going on.
    if (!colour || !depth) return false;
    d->CreateRenderTargetView(colour.get(), nullptr, rtv.Put());
    d->CreateUnorderedAccessView(colour.get(), nullptr, uav.Put());
    d->CreateDepthStencilView(depth.get(), nullptr, dsv.Put());
    return rtv && uav && dsv;
  }
  // Binding also clears, so the frame loop pays for the clears inside its measured time and each
  // frame starts with empty depth.
  void Bind(DeviceContext* c, uint32_t w, uint32_t h) {
    RenderTargetView* targets[1] = {rtv.get()};
    c->OMSetRenderTargets(1, targets, dsv.get());
    Viewport vp;
    vp.Width = static_cast<float>(w);
    vp.Height = static_cast<float>(h);
    c->RSSetViewports(1, &vp);
    const float black[4] = {0, 0, 0, 0};
    c->ClearRenderTargetView(rtv.get(), black);
    c->ClearDepthStencilView(dsv.get(), kClearDepth, 1.0f, 0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 3;
  Bench b;
  if (!b.Init()) {
    std::fprintf(stderr, "gpu_bench: no device or setup failed\n");
    return 1;
  }
  DeviceContext* c = b.context.get();

  // Draw calls: one instance of the sphere each (into a small target, so the
  // figure is the layer's cost rather than rasterisation), constants renewed per draw.
  Target small;
  if (!small.Init(b.device.get(), 64, 64)) return 1;
  small.Bind(c, 64, 64);
  b.BindDraw(12);
  b.SetConstants(1.0f);
  // One draw and flush before the clock starts keeps first-use costs out of the average. Six
  // vertices are a single quad of the mesh.
  c->DrawInstanced(6, 1, 0, 0);
  c->Flush();
  double t0 = NowMs();
  for (int i = 0; i < calls; ++i) {
    // The scale grows by 0.0001 per call, so each draw needs its own constants and no two uploads
    // are alike.
    b.SetConstants(1.0f + i * 1e-4f);
    c->DrawInstanced(6, 1, 0, 0);
  }
  // The flush lies inside the timed span, so the cost of submitting is spread over the calls.
  c->Flush();
  const double drawMs = NowMs() - t0;
  std::printf("draw call (map constants + draw, submitted): %.4f ms per call over %d calls\n", drawMs / calls, calls);

  c->CSSetShader(b.cs.get());
  Buffer* constantSlots[1] = {b.constants.get()};
  UnorderedAccessView* outputs[1] = {small.uav.get()};
  c->CSSetConstantBuffers(0, 1, constantSlots);
  c->CSSetUnorderedAccessViews(0, 1, outputs, nullptr);
  // Warm-up again, this time for the compute pipeline.
  c->Dispatch(1, 1, 1);
  c->Flush();
  t0 = NowMs();
  for (int i = 0; i < calls; ++i) c->Dispatch(1, 1, 1);
  c->Flush();
  const double dispatchMs = NowMs() - t0;
  UnorderedAccessView* none = nullptr;
  c->CSSetUnorderedAccessViews(0, 1, &none, nullptr);
  std::printf("dispatch (one 32x16 group, submitted): %.4f ms per call over %d calls\n", dispatchMs / calls, calls);

  // The floor's shape: 10 000 instances of 2 340 vertices into one 1344 x 1600 eye.
  const uint32_t w = 1344, h = 1600;
  Target eye;
  if (!eye.Init(b.device.get(), w, h)) return 1;
  double total = 0;
  for (int f = 0; f < frames; ++f) {
    t0 = NowMs();
    eye.Bind(c, w, h);
    b.BindDraw(12);
    b.SetConstants(1.0f);
    // 2 340 x 10 000 gives 23.4 million vertices per frame.
    c->DrawInstanced(2340, 10000, 0, 0);
    c->Flush();
    const double ms = NowMs() - t0;
    std::printf("instanced 10000 x 2340 vertices at %ux%u, frame %d: %.1f ms\n", w, h, f, ms);
    // Frame 0 counts as warm-up and is left out of the mean unless it is the only one. With 3
    // frames, the sum of frames 1 and 2 is divided by 2.
    if (f > 0 || frames == 1) total += ms;
  }
  std::printf("instanced draw mean: %.1f ms per eye\n", total / (frames > 1 ? frames - 1 : 1));
  return 0;
}

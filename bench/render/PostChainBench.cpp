// Prints the post-processing chain's time per eye at the headset's eye size
// and at half of it on the device in use (median of several runs), and the
// CPU time per frame spent in the set-by-name calls the demo makes.
//
//   render_post_chain_bench [runs]      (default 5)
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "device/RenderDevice.h"
#include "gpu/RefPtr.h"
#include "render/FixedStates.h"
#include "render/PostChain.h"
#include "render/ShaderProgram.h"
#include "shaders/EmbeddedShaders.h"

namespace {

// Takes the list by value, so the sort leaves the caller's order alone. An even count yields the
// upper of the two middle values: four runs give index 2, the third smallest. The list must not be
// empty, which main ensures by raising the run count to at least 1.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Counts CPU time of the calling thread alone, so time spent blocked or in other threads is left
// out. Only the difference between two readings means anything.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

// Gives the chain repeatable noise as input: the seed is fixed, so a given size gets the same
// texels in every run. The scene target is left as it was if the source texture can't be created.
void FillScene(device::RenderDevice& device, render::RenderTarget& scene) {
  uint32_t w = scene.GetWidth(), h = scene.GetHeight();
  std::vector<float> texels(size_t(w) * h * 4);
  uint32_t state = 1;
  for (float& v : texels) {
    // The unsigned arithmetic wraps modulo 2^32, which the generator relies on. From state 1 the
    // first step gives 1015568748; its top 24 bits are 3967065, so the first value is about 0.236.
    state = state * 1664525u + 1013904223u;
    // A float holds 24 bits exactly, so the result stays in [0, 1) and can't round up to 1.
    v = static_cast<float>(state >> 8) / 16777216.0f;
  }
  gpu::Texture2DDesc desc;
  desc.Width = w;
  desc.Height = h;
  desc.Format = gpu::kFormatR32G32B32A32Float;
  desc.BindFlags = gpu::kBindShaderResource;
  gpu::SubresourceData data;
  data.pSysMem = texels.data();
  // Bytes per row: four 4-byte floats a texel, so 21504 at a width of 1344.
  data.SysMemPitch = w * 16;
  gpu::RefPtr<gpu::Texture2D> source;
  if (gpu::Succeeded(device.GetDevice()->CreateTexture2D(&desc, &data, source.Put()))) {
    device.GetContext()->CopyResource(scene.GetTexture(), source.get());
  }
}

void BenchChain(device::RenderDevice& device, uint32_t width, uint32_t height, int runs) {
  render::RenderTarget scene(device);
  render::PostChain post(device, scene);
  if (!render::CreateEyeTarget(scene, width, height, false) || !post.Create(width, height)) {
    std::printf("post chain %ux%u: creation failed\n", width, height);
    return;
  }
  render::RenderTarget eye(device);
  eye.Create(width, height, gpu::kFormatR32G32B32A32Float, nullptr);
  FillScene(device, scene);
  gpu::DeviceContext* context = device.GetContext();
  post.Run(eye.GetDrawTarget(), 1.0f);  // warm-up: pipelines are built on first use
  context->Flush();
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    // Wall time is taken here, not CPU time, and the flush lies inside the timed span so that the
    // GPU's work counts and not just the recording of it.
    auto start = std::chrono::steady_clock::now();
    post.Run(eye.GetDrawTarget(), 1.0f);
    context->Flush();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("post chain per eye %4ux%-4u: median %8.2f ms (min %.2f, max %.2f, %d runs)\n", width, height,
              Median(seconds) * 1e3, *std::min_element(seconds.begin(), seconds.end()) * 1e3,
              *std::max_element(seconds.begin(), seconds.end()) * 1e3, runs);
}

// Taking the source as an array reference keeps its size N in the type, which a plain pointer
// would lose. Both stages are compiled from the one source.
template <size_t N>
bool CompileProgram(render::ShaderProgram& program, const unsigned char (&source)[N]) {
  return program.Compile(SourceText(source), StoredLength(source), render::kPixelStage | render::kVertexStage);
}

// The setters of one frame as the demo makes them: per eye, four shared
// constants on four programs, the tile, backdrop and sphere extras, and the
// final program's three parameters.
void BenchSetters(device::RenderDevice& device) {
  render::ShaderProgram tile(device), backdrop(device), rock(device), sphere(device), final(device);
  bool ok = CompileProgram(tile, kTileProgramSource) && CompileProgram(backdrop, kBackdropProgramSource) &&
            CompileProgram(rock, kRockProgramSource) && CompileProgram(sphere, kSphereProgramSource) &&
            CompileProgram(final, kFinalProgramSource);
  if (!ok) {
    std::printf("set-by-name: compilation failed\n");
    return;
  }
  const float camera[3] = {0, 3, -108}, light[3] = {0, 25, 0}, scroll[4] = {1, 0.5f, 0.25f, 0}, sizes[2] = {1, 1};
  // An identity matrix whose element 12 is set to the frame number below, so the matrix setters
  // see a new value each frame while camera and light stay constant.
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  render::Texture texture(device);
  const int frames = 2000;
  double start = ThreadCpuSeconds();
  // Each eye makes 25 calls: 16 shared, 5 extras and 4 on the final program. That is 50 a frame
  // and 100000 over the loop. Nothing is drawn, so the figure holds no draw cost.
  for (int frame = 0; frame < frames; ++frame) {
    for (int eye = 0; eye < 2; ++eye) {
      matrix[12] = static_cast<float>(frame);
      for (render::ShaderProgram* program : {&tile, &backdrop, &rock, &sphere}) {
        program->SetVector3("v3CameraPosition", camera);
        program->SetVector3("v3LightPosition", light);
        program->SetMatrix("matView", matrix);
        program->SetMatrix("matProjection", matrix);
      }
      tile.SetVector4("fScrollStrength", scroll);
      tile.SetFloat("fTextureScroll", frame * 0.01f);
      tile.SetTexture("texTerrain", &texture);
      backdrop.SetMatrix("matWorld", matrix);
      sphere.SetMatrix("matWorld", matrix);
      final.SetTexture("texInput", &texture);
      final.SetVector2("v2Sizes", sizes);
      final.SetFloat("fFade", 1.0f);
      // Unbinds the input again, so the next eye's SetTexture goes from null to a texture once
      // more.
      final.SetTexture("texInput", nullptr);
    }
  }
  double perFrame = (ThreadCpuSeconds() - start) / frames;
  std::printf("set-by-name calls per frame (2 eyes): %.2f us CPU\n", perFrame * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  // Text that isn't a number reads as 0 and becomes 1 run, not the default 5.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  gpu::MakeTexturesCopyable(true);  // the scene target is filled by a copy
  device::RenderDevice device;
  if (!device.CreateHeadless()) {
    std::printf("no device\n");
    return 1;
  }
  render::FixedStates states(device);
  states.CreateSamplers();
  states.CreateRasterizerState();
  // 1344 x 1600 has four times the pixels of 672 x 800, so the two lines show how far the cost
  // follows the pixel count.
  BenchChain(device, 1344, 1600, runs);
  BenchChain(device, 672, 800, runs);
  BenchSetters(device);
  device.GetContext()->Flush();
  return 0;
}

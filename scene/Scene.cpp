#include "scene/Scene.h"

#include <cstring>
#include <vector>

#include "scene/SceneLayout.h"
#include "device/RenderDevice.h"
#include "render/InstanceData.h"
#include "shaders/EmbeddedShaders.h"
#include "shaders/EmbeddedSource.h"

namespace scene {

namespace {

template <size_t N>
bool CompileProgram(render::ShaderProgram& program, const unsigned char (&source)[N]) {
  return program.Compile(SourceText(source), StoredLength(source), render::kPixelStage | render::kVertexStage);
}

template <size_t N>
bool CompilePass(render::ComputeShader& pass, const unsigned char (&source)[N]) {
  return pass.Compile(SourceText(source), StoredLength(source), "main");
}

bool CreateInstances(render::InstanceBuffer& buffer, const std::vector<scene::InstanceRecord>& scratch,
                     uint32_t count) {
  static_assert(sizeof(render::InstanceData) == sizeof(scene::InstanceRecord));
  std::vector<render::InstanceData> records(count);
  std::memcpy(records.data(), scratch.data(), count * sizeof(render::InstanceData));
  return buffer.Create(records.data(), count);
}

// A voxel mesh drawn only through its instances: its program, the mesh from
// its seed, the instance buffer attached to it, then the layout written into
// the scratch and copied into the buffer. Only the mesh's vertex buffers
// (both forms) are needed: the instance buffer makes the input layout.
template <size_t N>
bool BuildInstancedVoxels(render::ShaderProgram& program, const unsigned char (&source)[N], VoxelMesh& mesh,
                          uint32_t seed, render::InstanceBuffer& instances, void (*layOut)(scene::InstanceRecord*),
                          std::vector<scene::InstanceRecord>& scratch, uint32_t count) {
  bool ok = CompileProgram(program, source);
  mesh.Generate(seed);
  ok = mesh.CreateVertexBuffer() && ok;
  ok = mesh.CreateIndexedForm() && ok;
  ok = instances.Attach(mesh) && ok;
  layOut(scratch.data());
  return CreateInstances(instances, scratch, count) && ok;
}

}  // namespace

Scene::Scene(device::RenderDevice& device, geometry::SpherePrecision spherePrecision)
    : fixedStates(device),
      depthBuffer(device),
      sceneTarget(device),
      postTargetA(device),
      postTargetB(device),
      streakTexture(device),
      tileProgram(device),
      tileMesh(device, tileProgram.GetVertexShader()),
      tileInstances(device),
      sphereProgram(device),
      sphereMesh(device, sphereProgram.GetVertexShader(), spherePrecision),
      rockProgram(device),
      rockMesh(device, rockProgram.GetVertexShader()),
      rockInstances(device),
      backdropProgram(device),
      backdropQuad(device, backdropProgram.GetVertexShader()),
      blurPass(device),
      blurTargets{render::RenderTarget(device), render::RenderTarget(device), render::RenderTarget(device)},
      addPass(device),
      sharpenPass(device),
      glowSharpenPass(device),
      fxaaPass(device),
      finalProgram(device),
      finalQuad(device, finalProgram.GetVertexShader()),
      postChain(
          device,
          render::PostTargets{
              sceneTarget, postTargetA, postTargetB, {&blurTargets[0], &blurTargets[1], &blurTargets[2]}},
          render::PostPasses{fxaaPass, blurPass, addPass, sharpenPass, glowSharpenPass, finalProgram, finalQuad}) {}

bool Scene::EyeSizeFits(device::RenderDevice& device, uint32_t width, uint32_t height, std::string* why) {
  return gpu::TextureFits(device.GetDevice(), width, height, render::kEyeTargetFormat, why);
}

bool Scene::Create(uint32_t width, uint32_t height) {
  bool ok = true;
  auto track = [&ok](bool step) { ok = step && ok; };

  track(depthBuffer.Create(width, height));
  track(CreateEyeTarget(sceneTarget, width, height, false));
  track(CreateEyeTarget(postTargetA, width, height, true));
  track(CreateEyeTarget(postTargetB, width, height, true));
  track(fixedStates.CreateSamplers());

  {
    // The 1 MiB of texels lives only until the upload.
    const std::vector<float> streaks = scene::MakeStreakTexels();
    track(streakTexture.Create(scene::kStreakSize, scene::kStreakSize, gpu::kFormatR32Float, streaks.data()));
  }

  std::vector<scene::InstanceRecord> scratch(scene::kTileCount);
  track(BuildInstancedVoxels(tileProgram, kTileProgramSource, tileMesh, 1, tileInstances, scene::LayOutTiles, scratch,
                             scene::kTileCount));

  track(CompileProgram(sphereProgram, kSphereProgramSource));
  sphereMesh.Generate(32, 128.0f, 32.0f, 3.0f);
  track(sphereMesh.CreateBuffers());
  track(sphereMesh.CreateIndexedForm());

  // The rock layout reuses the tile scratch without clearing it.
  track(BuildInstancedVoxels(rockProgram, kRockProgramSource, rockMesh, 2, rockInstances, scene::LayOutRocks, scratch,
                             scene::kRockCount));

  track(CompileProgram(backdropProgram, kBackdropProgramSource));
  track(backdropQuad.CreateBuffers());

  track(CompilePass(blurPass, kBlurPassSource));
  const auto blurSizes = scene::BlurTargetSizes(width, height);
  for (size_t k = 0; k < blurSizes.size(); ++k)
    track(CreateEyeTarget(blurTargets[k], blurSizes[k].width, blurSizes[k].height, true));

  track(CompilePass(addPass, kAddPassSource));
  track(CompilePass(sharpenPass, kSharpenPassSource));
  track(CompilePass(glowSharpenPass, kGlowSharpenPassSource));
  track(CompilePass(fxaaPass, kFxaaPassSource));

  track(CompileProgram(finalProgram, kFinalProgramSource));
  track(finalQuad.CreateBuffers());

  track(fixedStates.CreateRasterizerState());
  return ok;
}

void Scene::ReleaseFixedStates() { fixedStates.Release(); }

}  // namespace scene

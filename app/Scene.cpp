/*
 * Builds and owns the GPU objects that the frame code draws with. The constructor only ties them
 * to the device and to each other; Create then compiles the shaders, fills the buffers and sizes
 * the targets for one eye image. Both eyes reuse the same set, one after the other.
 */
#include "app/Scene.h"

#include <cstring>
#include <vector>

#include "app/SceneLayout.h"
#include "render/InstanceData.h"
#include "shaders/EmbeddedShaders.h"
#include "shaders/EmbeddedSource.h"

namespace {

template <size_t N>
bool CompileProgram(ShaderProgram& program, const unsigned char (&source)[N]) {
  // The array is taken by reference so that its length N survives and StoredLength can work from
  // it; a plain pointer would lose it.
  return program.Compile(SourceText(source), StoredLength(source), kPixelStage | kVertexStage);
}

template <size_t N>
bool CompilePass(ComputeShader& pass, const unsigned char (&source)[N]) {
  return pass.Compile(SourceText(source), StoredLength(source), "main");
}

bool CreateInstances(InstanceBuffer& buffer, const std::vector<vell::InstanceRecord>& scratch, uint32_t count) {
  // The layout code and the render layer each have their own record type, and the bytes are copied
  // across unchanged. The assertion compares sizes only, so a reordered field in either type would
  // pass it and scramble the instances. `scratch` must hold at least `count` records.
  static_assert(sizeof(InstanceData) == sizeof(vell::InstanceRecord));
  std::vector<InstanceData> records(count);
  std::memcpy(records.data(), scratch.data(), count * sizeof(InstanceData));
  return buffer.Create(records.data(), count);
}

}  // namespace

// C++ initialises members in the order the class declares them, not in the order of this list.
// Each program must therefore be declared before the mesh that takes its vertex shader, and the
// targets and passes before the post chain that refers to them.
Scene::Scene(RenderDevice& device, vell::SpherePrecision spherePrecision)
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
      blurTargets{RenderTarget(device), RenderTarget(device), RenderTarget(device)},
      addPass(device),
      sharpenPass(device),
      fxaaPass(device),
      finalProgram(device),
      finalQuad(device, finalProgram.GetVertexShader()),
      postChain(PostTargets{sceneTarget, postTargetA, postTargetB, {&blurTargets[0], &blurTargets[1], &blurTargets[2]}},
                PostPasses{fxaaPass, blurPass, addPass, sharpenPass, finalProgram, finalQuad}) {}

bool Scene::Create(uint32_t width, uint32_t height) {
  bool ok = true;
  // The step has already run by the time it arrives as an argument, so a failure doesn't stop the
  // later ones; it only makes the final result false for good.
  auto track = [&ok](bool step) { ok = step && ok; };

  track(depthBuffer.Create(width, height));
  track(CreateEyeTarget(sceneTarget, width, height, false));
  track(CreateEyeTarget(postTargetA, width, height, true));
  track(CreateEyeTarget(postTargetB, width, height, true));
  track(fixedStates.CreateSamplers());

  {
    // The 1 MiB of texels lives only until the upload.
    const std::vector<float> streaks = vell::MakeStreakTexels();
    track(streakTexture.Create(vell::kStreakSize, vell::kStreakSize, gpu::kFormatR32Float, streaks.data()));
  }

  // One scratch serves both layouts, so the rock count must not exceed the tile count.
  std::vector<vell::InstanceRecord> scratch(vell::kTileCount);
  track(CompileProgram(tileProgram, kTileProgramSource));
  tileMesh.Generate(1);
  tileMesh.CreateBuffers();
  // The mesh's success is read from its vertex buffer, and checked before the instances are
  // attached to the mesh.
  track(tileMesh.GetVertexBuffer() != nullptr);
  track(tileInstances.Attach(tileMesh));
  vell::LayOutTiles(scratch.data());
  track(CreateInstances(tileInstances, scratch, vell::kTileCount));

  track(CompileProgram(sphereProgram, kSphereProgramSource));
  sphereMesh.Generate(32, 128.0f, 32.0f, 3.0f);
  track(sphereMesh.CreateBuffers());

  track(CompileProgram(rockProgram, kRockProgramSource));
  rockMesh.Generate(2);
  rockMesh.CreateBuffers();
  track(rockMesh.GetVertexBuffer() != nullptr);
  track(rockInstances.Attach(rockMesh));
  // The rock layout reuses the tile scratch without clearing it.
  vell::LayOutRocks(scratch.data());
  track(CreateInstances(rockInstances, scratch, vell::kRockCount));

  track(CompileProgram(backdropProgram, kBackdropProgramSource));
  track(backdropQuad.CreateBuffers());

  track(CompilePass(blurPass, kBlurPassSource));
  const auto blurSizes = vell::BlurTargetSizes(width, height);
  // The bound comes from the computed sizes, which must not outnumber the three blur targets.
  for (size_t k = 0; k < blurSizes.size(); ++k)
    track(CreateEyeTarget(blurTargets[k], blurSizes[k].width, blurSizes[k].height, true));

  track(CompilePass(addPass, kAddPassSource));
  track(CompilePass(sharpenPass, kSharpenPassSource));
  track(CompilePass(fxaaPass, kFxaaPassSource));

  track(CompileProgram(finalProgram, kFinalProgramSource));
  track(finalQuad.CreateBuffers());

  track(fixedStates.CreateRasterizerState());
  return ok;
}

void Scene::ReleaseFixedStates() { fixedStates.Release(); }

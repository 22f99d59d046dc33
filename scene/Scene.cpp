/*
 * Makes the GPU resources of the scene pass in one straight run and collects the names of those
 * that could not be made. One generator and one vector of instance records pass through the steps,
 * so moving a step that draws changes what later ones get. Floor tiles and rocks share
 * BuildInstancedVoxels; the sphere and the backdrop have no instances and are made directly in
 * Create. The constructor only ties the objects to the device and to each other, so Create has to
 * follow.
 */
#include "scene/Scene.h"

#include <cstring>
#include <vector>

#include "scene/SceneLayout.h"
#include "device/RenderDevice.h"
#include "render/InstanceData.h"
#include "render/PostChain.h"
#include "shaders/EmbeddedShaders.h"
#include "shaders/EmbeddedSource.h"

namespace scene {

namespace {

// The source is taken as an array reference to keep N: StoredLength reads the text length from the
// last four bytes, which a plain pointer could not locate.
template <size_t N>
bool CompileProgram(render::ShaderProgram& program, const unsigned char (&source)[N]) {
  return program.Compile(SourceText(source), StoredLength(source), render::kPixelStage | render::kVertexStage);
}

bool CreateInstances(render::InstanceBuffer& buffer, const std::vector<scene::InstanceRecord>& scratch,
                     uint32_t count) {
  // The records are copied as raw bytes between two separate types. This checks their size only,
  // so a change to the field order must be made in both.
  static_assert(sizeof(render::InstanceData) == sizeof(scene::InstanceRecord));
  std::vector<render::InstanceData> records(count);
  // `scratch` must hold at least `count` records; the rocks copy the first 625 of 10000.
  std::memcpy(records.data(), scratch.data(), count * sizeof(render::InstanceData));
  return buffer.Create(records.data(), count);
}

// A voxel mesh drawn only through its instances: its program, the mesh from
// its seed, the instance buffer attached to it, then the layout written into
// the scratch and copied into the buffer. Only the mesh's vertex buffers
// (both forms) are needed: the instance buffer makes the input layout.
struct InstancedVoxelNames {
  const char* program;
  const char* mesh;
  const char* instances;
};

template <size_t N>
void BuildInstancedVoxels(render::ShaderProgram& program, const unsigned char (&source)[N], VoxelMesh& mesh,
                          uint32_t seed, render::InstanceBuffer& instances,
                          void (*layOut)(scene::InstanceRecord*, platform::Random&),
                          std::vector<scene::InstanceRecord>& scratch, uint32_t count, platform::Random& random,
                          const InstancedVoxelNames& names, render::MissingParts& missing) {
  missing.Note(CompileProgram(program, source), names.program);
  // Generate reseeds the shared generator, and the layout below goes on from there, so the
  // instances depend on the seed and on how many draws the fill took.
  mesh.Generate(random, seed);
  bool meshMade = mesh.CreateVertexBuffer();
  // The call stands left of && so that it runs even when the step before it failed; swapped, a
  // first failure would skip it. The instance steps below do the same.
  meshMade = mesh.CreateIndexedForm() && meshMade;
  missing.Note(meshMade, names.mesh);
  bool instancesMade = instances.Attach(mesh);
  layOut(scratch.data(), random);
  instancesMade = CreateInstances(instances, scratch, count) && instancesMade;
  missing.Note(instancesMade, names.instances);
}

}  // namespace

// Each mesh is given the vertex shader object of its program, so in Scene.h a program must stay
// declared above its mesh. Nothing is compiled yet at this point.
Scene::Scene(device::RenderDevice& device, geometry::SpherePrecision spherePrecision)
    : fixedStates(device),
      depthBuffer(device),
      sceneTarget(device),
      streakTexture(device),
      tileProgram(device, "TileProgram"),
      tileMesh(device, tileProgram.GetVertexShader()),
      tileInstances(device),
      sphereProgram(device, "SphereProgram"),
      sphereMesh(device, sphereProgram.GetVertexShader(), spherePrecision),
      rockProgram(device, "RockProgram"),
      rockMesh(device, rockProgram.GetVertexShader()),
      rockInstances(device),
      backdropProgram(device, "BackdropProgram"),
      backdropQuad(device, backdropProgram.GetVertexShader()) {}

bool Scene::Create(uint32_t width, uint32_t height, platform::Random& random, bool depthCopiedOut) {
  missing_.Clear();
  missing_.Note(depthBuffer.Create(width, height, depthCopiedOut), "depth buffer");
  missing_.Note(render::CreateEyeTarget(sceneTarget, width, height, false), "scene target");
  missing_.Note(fixedStates.CreateSamplers(), "samplers");

  {
    // The 1 MiB of texels lives only until the upload.
    const std::vector<float> streaks = scene::MakeStreakTexels(random);
    missing_.Note(streakTexture.Create(scene::kStreakSize, scene::kStreakSize, gpu::kFormatR32Float, streaks.data()),
                  "streak texture");
  }

  // Sized for the larger of the two layouts, 10000 tiles against 625 rocks, and zeroed by the
  // record's own initialisers.
  std::vector<scene::InstanceRecord> scratch(scene::kTileCount);
  BuildInstancedVoxels(tileProgram, kTileProgramSource, tileMesh, 1, tileInstances, scene::LayOutTiles, scratch,
                       scene::kTileCount, random, {"tile program", "tile mesh", "tile instances"}, missing_);

  missing_.Note(CompileProgram(sphereProgram, kSphereProgramSource), "sphere program");
  // Draws from where the tile layout stopped, so a change to the tile count or its draws also
  // changes the sphere.
  sphereMesh.Generate(random, 32, 128.0f, 32.0f, 3.0f);
  bool sphereMade = sphereMesh.CreateBuffers();
  sphereMade = sphereMesh.CreateIndexedForm() && sphereMade;
  missing_.Note(sphereMade, "sphere mesh");

  // The rock layout reuses the tile scratch without clearing it.
  BuildInstancedVoxels(rockProgram, kRockProgramSource, rockMesh, 2, rockInstances, scene::LayOutRocks, scratch,
                       scene::kRockCount, random, {"rock program", "rock mesh", "rock instances"}, missing_);

  missing_.Note(CompileProgram(backdropProgram, kBackdropProgramSource), "backdrop program");
  missing_.Note(backdropQuad.CreateBuffers(), "backdrop quad");

  missing_.Note(fixedStates.CreateRasterizerState(), "rasteriser state");
  return missing_.Empty();
}

void Scene::ReleaseFixedStates() { fixedStates.Release(); }

}  // namespace scene

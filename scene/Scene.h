// Every object the scene and its post-processing chain use, built once between
// the headset's Create and the start of the music and kept until shutdown.
//
// The members are declared in the order of construction, so they are
// destroyed in exactly the reverse order: final quad first, depth buffer last.
// Create then runs the creating steps in the set-up order, which also fixes
// the order of the random draws on the calling thread: 64 for the streaks,
// the floor tile's fill (reseeded with 1), 10000 for the tile layout, one per
// sphere block, the rock's fill (reseeded with 2), then 5 per rock. The thread
// goes on unseeded into whatever follows (the song loading).
//
// No result decides anything: a resource that failed stays empty and binds or
// draws as nothing, so Create always runs to its end.
#pragma once

#include <cstdint>
#include <string>

#include "scene/SceneLayout.h"
#include "scene/BlockSphereMesh.h"
#include "scene/VoxelMesh.h"
#include "render/ComputeShader.h"
#include "render/DepthBuffer.h"
#include "render/FixedStates.h"
#include "render/InstanceBuffer.h"
#include "render/PostChain.h"
#include "render/RenderTarget.h"
#include "render/ScreenQuadMesh.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"

namespace device {
class RenderDevice;
}

namespace scene {

class Scene {
 public:
  Scene(device::RenderDevice& device, geometry::SpherePrecision spherePrecision);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Builds everything for eye images of width x height. True when every
  // resource, program and pass was made; the voxel meshes' own input layouts
  // are not counted, since those meshes are only drawn instanced and their
  // vertex stage expects the instance inputs they lack.
  bool Create(uint32_t width, uint32_t height);
  // Whether the device can hold eye-size targets of width x height; false
  // with the device's limit in *why. Too large a size would otherwise leave
  // the targets empty and the show drawn into nothing.
  static bool EyeSizeFits(device::RenderDevice& device, uint32_t width, uint32_t height, std::string* why);

  // Shutdown's first step, before the music stops and long before the scene
  // objects go: rasteriser state, compute sampler, pixel sampler.
  void ReleaseFixedStates();

  render::FixedStates fixedStates;
  render::DepthBuffer depthBuffer;
  render::RenderTarget sceneTarget;
  render::RenderTarget postTargetA;
  render::RenderTarget postTargetB;
  render::Texture streakTexture;
  render::ShaderProgram tileProgram;
  VoxelSlabMesh tileMesh;
  render::InstanceBuffer tileInstances;
  render::ShaderProgram sphereProgram;
  BlockSphereMesh sphereMesh;
  render::ShaderProgram rockProgram;
  VoxelWalkMesh rockMesh;
  render::InstanceBuffer rockInstances;
  render::ShaderProgram backdropProgram;
  render::ScreenQuadMesh backdropQuad;
  render::ComputeShader blurPass;
  render::RenderTarget blurTargets[scene::kBlurLevels];  // half, quarter, eighth of the eye
  render::ComputeShader addPass;
  render::ComputeShader sharpenPass;
  render::ComputeShader glowSharpenPass;
  render::ComputeShader fxaaPass;
  render::ShaderProgram finalProgram;
  render::ScreenQuadMesh finalQuad;
  render::PostChain postChain;
};

}  // namespace scene

// Every object the scene pass uses, built once between the headset's Create
// and the start of the music and kept until shutdown. The post-processing
// chain that reads the scene target is its own object (render::PostChain).
//
// The members are declared in the order of construction, so they are
// destroyed in exactly the reverse order: backdrop quad first, depth buffer
// last. The post chain is made after the scene and goes before it.
// Create then runs the creating steps in the set-up order, which also fixes
// the order of the draws from the generator it is given: 64 for the
// streaks, the floor tile's fill (reseeded with 1), 10000 for the tile
// layout, one per sphere block, the rock's fill (reseeded with 2), then 5
// per rock. The generator goes on unseeded into whatever follows (the song
// loading).
//
// No result decides anything here: a resource that failed stays empty and
// binds or draws as nothing, so Create always runs to its end, and Missing()
// names what it could not make for the caller to say.
#pragma once

#include <cstdint>

#include "scene/SceneLayout.h"
#include "scene/BlockSphereMesh.h"
#include "scene/VoxelMesh.h"
#include "render/DepthBuffer.h"
#include "render/FixedStates.h"
#include "render/InstanceBuffer.h"
#include "render/MissingParts.h"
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
  // resource and program was made, else Missing() names what was not; the
  // voxel meshes' own input layouts are not counted, since those meshes are
  // only drawn instanced and their vertex stage expects the instance inputs
  // they lack. `depthCopiedOut`: the depth is copied to a headset runtime
  // after each eye's pass (HeadsetSession::TakesEyeDepth).
  bool Create(uint32_t width, uint32_t height, platform::Random& random, bool depthCopiedOut = false);
  const render::MissingParts& Missing() const { return missing_; }

  // Shutdown's first step, before the music stops and long before the scene
  // objects go: rasteriser state, compute sampler, pixel sampler.
  void ReleaseFixedStates();

  render::FixedStates fixedStates;
  render::DepthBuffer depthBuffer;
  render::RenderTarget sceneTarget;  // the post chain's input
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

 private:
  render::MissingParts missing_;
};

}  // namespace scene

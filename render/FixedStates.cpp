/*
 * Builds the sampler and rasteriser descriptions and turns them into device objects, each bound
 * right after it is made. The description functions hold the settings, and the two create methods
 * may run in either order. Binding happens only there, so if other code binds the same slot or
 * state later, nothing here puts these back.
 */
#include "render/FixedStates.h"

#include "gpu/ReleaseIfPresent.h"
#include "render/GpuSource.h"

namespace render {

gpu::SamplerDesc PixelSamplerDesc() {
  gpu::SamplerDesc desc;  // starts as the device's default description
  desc.Filter = gpu::Filter::MinMagLinearMipPoint;
  desc.AddressU = gpu::AddressMode::Wrap;
  desc.AddressV = gpu::AddressMode::Wrap;
  desc.AddressW = gpu::AddressMode::Wrap;
  return desc;
}

// Differs from the pixel sampler in addressing alone: a coordinate of 1.25 reads the edge texel
// here, where wrapping reads at 0.25.
gpu::SamplerDesc ComputeSamplerDesc() {
  gpu::SamplerDesc desc = PixelSamplerDesc();
  desc.AddressU = gpu::AddressMode::Clamp;
  desc.AddressV = gpu::AddressMode::Clamp;
  desc.AddressW = gpu::AddressMode::Clamp;
  return desc;
}

gpu::RasterizerDesc RasterizerStateDesc() {
  gpu::RasterizerDesc desc;  // starts as the device's default description
  desc.CullMode = gpu::CullMode::None;
  return desc;
}

FixedStates::FixedStates(GpuSource& device) : device_(device) {}

FixedStates::~FixedStates() { Release(); }

bool FixedStates::CreateSamplers() {
  ReleaseIfPresent(pixelSampler_);
  ReleaseIfPresent(computeSampler_);
  gpu::SamplerDesc pixel = PixelSamplerDesc();
  gpu::SamplerDesc compute = ComputeSamplerDesc();
  bool ok = gpu::Succeeded(device_.GetDevice()->CreateSamplerState(&pixel, &pixelSampler_));
  // The call stands left of && so that the compute sampler is created even when the pixel one
  // failed.
  ok = gpu::Succeeded(device_.GetDevice()->CreateSamplerState(&compute, &computeSampler_)) && ok;
  device_.GetContext()->PSSetSamplers(0, 1, &pixelSampler_);
  device_.GetContext()->CSSetSamplers(0, 1, &computeSampler_);
  return ok;
}

bool FixedStates::CreateRasterizerState() {
  ReleaseIfPresent(rasterizerState_);
  gpu::RasterizerDesc desc = RasterizerStateDesc();
  bool ok = gpu::Succeeded(device_.GetDevice()->CreateRasterizerState(&desc, &rasterizerState_));
  device_.GetContext()->RSSetState(rasterizerState_);
  return ok;
}

void FixedStates::Release() {
  ReleaseIfPresent(rasterizerState_);
  ReleaseIfPresent(computeSampler_);
  ReleaseIfPresent(pixelSampler_);
}

}  // namespace render

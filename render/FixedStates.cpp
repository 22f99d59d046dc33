#include "render/FixedStates.h"

#include "gpu/ReleaseIfPresent.h"
#include "render/GpuSource.h"

namespace render {

gpu::SamplerDesc PixelSamplerDesc() {
  gpu::SamplerDesc desc;   // starts as the device's default description
  desc.Filter = gpu::Filter::MinMagLinearMipPoint;
  desc.AddressU = gpu::AddressMode::Wrap;
  desc.AddressV = gpu::AddressMode::Wrap;
  desc.AddressW = gpu::AddressMode::Wrap;
  return desc;
}

gpu::SamplerDesc ComputeSamplerDesc() {
  gpu::SamplerDesc desc = PixelSamplerDesc();
  desc.AddressU = gpu::AddressMode::Clamp;
  desc.AddressV = gpu::AddressMode::Clamp;
  desc.AddressW = gpu::AddressMode::Clamp;
  return desc;
}

gpu::RasterizerDesc RasterizerStateDesc() {
  gpu::RasterizerDesc desc;   // starts as the device's default description
  desc.CullMode = gpu::CullMode::None;
  return desc;
}

FixedStates::FixedStates(GpuSource& device) : device(device) {}

FixedStates::~FixedStates() { Release(); }

bool FixedStates::CreateSamplers() {
  ReleaseIfPresent(pixelSampler);
  ReleaseIfPresent(computeSampler);
  gpu::SamplerDesc pixel = PixelSamplerDesc();
  gpu::SamplerDesc compute = ComputeSamplerDesc();
  bool ok = gpu::Succeeded(device.GetDevice()->CreateSamplerState(&pixel, &pixelSampler));
  ok = gpu::Succeeded(device.GetDevice()->CreateSamplerState(&compute, &computeSampler)) && ok;
  device.GetContext()->PSSetSamplers(0, 1, &pixelSampler);
  device.GetContext()->CSSetSamplers(0, 1, &computeSampler);
  return ok;
}

bool FixedStates::CreateRasterizerState() {
  ReleaseIfPresent(rasterizerState);
  gpu::RasterizerDesc desc = RasterizerStateDesc();
  bool ok = gpu::Succeeded(device.GetDevice()->CreateRasterizerState(&desc, &rasterizerState));
  device.GetContext()->RSSetState(rasterizerState);
  return ok;
}

void FixedStates::Release() {
  ReleaseIfPresent(rasterizerState);
  ReleaseIfPresent(computeSampler);
  ReleaseIfPresent(pixelSampler);
}

}  // namespace render

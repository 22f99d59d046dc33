// One render target (and optionally a depth buffer) bound with a viewport
// over its whole width x height and the full depth range: the mirror's back
// buffer and the headset's eye images are all bound this way.
#pragma once

#include <cstdint>

#include "gpu/Gpu.h"
#include "render/DrawTarget.h"

namespace render {

inline void BindWholeTarget(gpu::DeviceContext* context, gpu::RenderTargetView* view, gpu::DepthStencilView* depth,
                            uint32_t width, uint32_t height) {
  if (!context) return;
  gpu::RenderTargetView* views[1] = {view};
  context->OMSetRenderTargets(1, views, depth);
  gpu::Viewport viewport;
  viewport.TopLeftX = 0.0f;
  viewport.TopLeftY = 0.0f;
  viewport.Width = static_cast<float>(width);
  viewport.Height = static_cast<float>(height);
  viewport.MinDepth = 0.0f;
  viewport.MaxDepth = 1.0f;
  context->RSSetViewports(1, &viewport);
}

// A target handed in by its owner: alone, no depth buffer.
inline void BindWholeTarget(gpu::DeviceContext* context, const DrawTarget& target) {
  BindWholeTarget(context, target.view, nullptr, target.width, target.height);
}

}  // namespace render

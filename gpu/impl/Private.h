// Every header of gpu/impl/ includes this first: the implementation is the
// GPU layer's own. Other targets see the layer through its public headers in
// gpu/ (Gpu.h, ShaderCompiler.h, VulkanInterop.h, RefPtr.h,
// ReleaseIfPresent.h); only vell_gpu and the layer's own tests are built with
// VELL_GPU_IMPLEMENTATION, so anyone else including a header from here stops
// the build.
#pragma once

#ifndef VELL_GPU_IMPLEMENTATION
#error "gpu/impl/ is the GPU layer's implementation; include the public headers in gpu/ (gpu/Gpu.h) instead"
#endif

// What every GPU object of the rendering toolkit is made with: the GPU
// layer's device, to create its objects on, and the immediate context, to
// bind and draw through. The owner of the mirror window provides both; the
// toolkit needs nothing else of it. Asked for when an object is created, not
// when it is constructed, so objects may be declared before the device exists.
#pragma once

#include "gpu/Gpu.h"

namespace render {

class GpuSource {
 public:
  virtual gpu::Device* GetDevice() = 0;
  virtual gpu::DeviceContext* GetContext() = 0;

 protected:
  ~GpuSource() = default;
};

}  // namespace render

#include "gpu/Gpu.h"

namespace gpu {

uint32_t Object::AddRef() { return ++refs_; }

uint32_t Object::Release() {
  // A release past zero is a caller bug; refusing it is safer than a double free.
  if (refs_ == 0) return 0;
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

}  // namespace gpu

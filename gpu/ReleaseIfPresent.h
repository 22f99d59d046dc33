// Owners that hold GPU objects as plain pointers drop each one only if
// present, leaving the field empty so a second release is harmless. Owners
// that hold one reference for their whole life use RefPtr instead.
#pragma once

namespace gpu {

template <typename T>
void ReleaseIfPresent(T*& object) {
  if (object) {
    object->Release();
    object = nullptr;
  }
}

}  // namespace gpu

// Owners hold platform objects as plain pointers and drop each one only if
// present, leaving the field empty so a second release is harmless.
#pragma once

template <typename T>
void ReleaseIfPresent(T*& object) {
  if (object) {
    object->Release();
    object = nullptr;
  }
}

// The one thing a swap chain needs from the window layer: the native window
// to make a presentation surface for. The window layer implements it.
#pragma once

namespace gpu {

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  // The SDL_Window* behind this window, as an opaque pointer.
  virtual void* SdlWindow() = 0;
};

}  // namespace gpu

// The one thing a swap chain needs from the window layer: the native window
// to make a presentation surface for. The window layer implements it; the
// GPU layer takes it in its swap chain description.
#pragma once

namespace platform {

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  // The SDL_Window* behind this window, as an opaque pointer. It must have
  // been created with SDL_WINDOW_VULKAN to take a presentation surface;
  // without one the swap chain still exists but its Present fails.
  virtual void* SdlWindow() = 0;
};

}  // namespace platform

// The window layer: one top-level window with the few behaviours the mirror
// window needs (a caption or none, centring, cursor hiding, full-screen), a
// non-blocking event pump of at most one event per call, message boxes that
// also reach stderr, and the display's size and modes. Built on SDL2; no SDL
// type appears here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"

namespace platform {

enum class WindowStyle {
  Captioned,    // caption without buttons, cursor shown
  Popup,        // no caption, cursor hidden
};

struct WindowDesc {
  const char* title = "";
  int x = 0, y = 0;                 // top-left of the client area
  uint32_t width = 0, height = 0;   // client area
  WindowStyle style = WindowStyle::Captioned;
  bool hideCursor = false;
};

enum class WindowEvent {
  None,         // nothing was pending
  Close,        // the user asked to close the window (it is then destroyed)
  KeyEscape,    // Esc went down (repeats included)
  Other,        // any other event, already handled
};

class Window {
 public:
  virtual ~Window() = default;
  // Takes at most one pending event for this window and never waits.
  virtual WindowEvent PumpOne() = 0;
  // The handle a swap chain is made for.
  virtual gpu::NativeWindow* Native() = 0;
  // Full-screen on the display; where the display refuses a mode change, a
  // borderless full-screen window. Returns false when neither works.
  virtual bool SetFullscreen(bool fullscreen) = 0;
  virtual bool IsOpen() const = 0;
  // Destroys the native window; later calls are harmless.
  virtual void Destroy() = 0;
};

// Initialises the video subsystem on first use. False (and a reason in
// *error) when no display can be reached.
bool VideoAvailable(std::string* error);

// Null with a reason in *error when the window cannot be made.
Window* CreateWindow(const WindowDesc& desc, std::string* error);

// Size of the primary display; false when no display is reachable.
bool ScreenSize(uint32_t* width, uint32_t* height);

// The primary display's modes in the order the display lists them.
std::vector<gpu::ModeDesc> DisplayModes(gpu::Format format);

// Shows an error box (where a display exists) and always prints
// "caption: text" to stderr, so a run without a display still says why.
void ShowErrorBox(const char* text, const char* caption);

}  // namespace platform

// The window layer: top-level windows with the few behaviours the program
// needs (a caption or none, placement, cursor hiding, full-screen), a
// non-blocking event pump of at most one event per call, message boxes that
// also reach stderr, and the display's size and modes. Built on SDL2; no SDL
// type appears here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/NativeWindow.h"

namespace platform {

// One display mode as the display reports it.
struct DisplayMode {
  uint32_t width = 0, height = 0;
  uint32_t refreshHz = 0;  // 0 when the display does not say
};

enum class WindowStyle {
  Captioned,  // caption without buttons (as far as the window manager allows)
  Popup,      // no caption, no border
};

struct WindowDesc {
  const char* title = "";
  int x = 0, y = 0;                // top-left of the client area
  uint32_t width = 0, height = 0;  // client area
  WindowStyle style = WindowStyle::Captioned;
  bool hideCursor = false;
  // True for a window a GPU swap chain presents into; false for a window that
  // only ever shows CPU images through ShowImage.
  bool forSwapChain = true;
  // A display-only window passes the keys typed into it on to the program's
  // first window that takes keys, so Esc works whichever window has focus.
  bool passesKeysOn = false;
};

enum class WindowEvent {
  None,       // nothing was pending
  Close,      // the user (or the session) asked to close the window
  KeyEscape,  // Esc went down (repeats included)
  Other,      // any other event, already handled
};

class Window {
 public:
  virtual ~Window() = default;
  // Takes at most one pending event for this window and never waits. Events
  // for the program's other windows are kept for them, not lost.
  virtual WindowEvent PumpOne() = 0;
  // The handle a swap chain is made for.
  virtual NativeWindow* Native() = 0;
  // Full-screen on the display; where the display refuses a mode change, a
  // borderless full-screen window. Returns false when neither works.
  virtual bool SetFullscreen(bool fullscreen) = 0;
  // Takes the window off the screen at once while keeping the native window
  // (and any surface presenting into it) valid until Destroy.
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  // Where the client area is and how big it is, as the window system says.
  virtual void GetPlacement(int* x, int* y, uint32_t* width, uint32_t* height) const = 0;
  // Shows an RGBA8 image (rows top first, `pitch` bytes apart) scaled over the
  // whole client area. Only for windows made with forSwapChain false.
  virtual void ShowImage(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t pitch) = 0;
  // Destroys the native window; later calls are harmless.
  virtual void Destroy() = 0;
};

// Initialises the video subsystem on first use. False (and a reason in
// *error) when no display can be reached.
bool VideoAvailable(std::string* error);

// Null with a reason in *error when the window cannot be made.
std::unique_ptr<Window> CreateWindow(const WindowDesc& desc, std::string* error);

// Size of the primary display; false when no display is reachable.
bool ScreenSize(uint32_t* width, uint32_t* height);

// The primary display's modes in the order the display lists them.
std::vector<DisplayMode> DisplayModes();

// Always prints "caption: text" to stderr, so a run without a display still
// says why; then, where a display exists, shows an error box and waits until
// it is dismissed. VELL_ERROR_BOX=0, for a display nobody watches (a virtual
// one, say), leaves the message on stderr alone.
void ShowErrorBox(const char* text, const char* caption);
// Takes down the error box being shown, and keeps any later one from showing,
// for a program that is stopping. Safe inside a signal handler.
void EndErrorBoxes();

// True when no display was named for the window system to reach (X11 or
// Wayland). Windows always has its desktop.
bool NoDisplayNamed();

}  // namespace platform

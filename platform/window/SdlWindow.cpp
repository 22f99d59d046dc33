#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/os/ForkedHelpers.h"
#include "platform/window/Window.h"

namespace platform {
namespace {

// SDL keeps one event queue for the whole program while each of our windows
// pumps only its own events. Events met while pumping for one window are
// parked here for the window they belong to, so none is lost or taken twice.
class ParkedEvents {
 public:
  bool Push(WindowEvent e) {
    if (count_ == slots_.size()) {
      // A full queue only ever drops an event nobody reacts to.
      if (e == WindowEvent::Other) return false;
      for (size_t i = 0; i < count_; ++i) {
        size_t at = (head_ + i) % slots_.size();
        if (slots_[at] == WindowEvent::Other) {
          slots_[at] = e;
          return true;
        }
      }
      return false;
    }
    slots_[(head_ + count_) % slots_.size()] = e;
    ++count_;
    return true;
  }
  bool Pop(WindowEvent* e) {
    if (count_ == 0) return false;
    *e = slots_[head_];
    head_ = (head_ + 1) % slots_.size();
    --count_;
    return true;
  }

 private:
  std::array<WindowEvent, 64> slots_{};
  size_t head_ = 0;
  size_t count_ = 0;
};

class SdlWindowImpl;

// Every open window, so events can be parked for their owner.
std::array<SdlWindowImpl*, 8> g_windows{};

bool g_videoReady = false;
std::string g_videoError;

bool InitVideo() {
  if (g_videoReady) return true;
  // SDL's default already keeps the screen saver off while the program runs.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    g_videoError = SDL_GetError();
    return false;
  }
  // Events nobody acts on are not queued at all: the pump takes one event a
  // frame, so every ignored kind shortens the wait for Esc or a close.
  for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_TEXTINPUT,
                      SDL_TEXTEDITING, SDL_KEYMAPCHANGED, SDL_CLIPBOARDUPDATE}) {
    SDL_EventState(type, SDL_IGNORE);
  }
  SDL_StopTextInput();
  g_videoReady = true;
  return true;
}

WindowEvent Translate(const SDL_Event& e) {
  if (e.type == SDL_QUIT) return WindowEvent::Close;
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) return WindowEvent::Close;
  if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) return WindowEvent::KeyEscape;
  return WindowEvent::Other;
}

// The window an event is addressed to; 0 for program-wide events.
Uint32 TargetWindowId(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return e.key.windowID;
    case SDL_TEXTINPUT:
      return e.text.windowID;
    case SDL_TEXTEDITING:
      return e.edit.windowID;
    case SDL_MOUSEMOTION:
      return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return e.button.windowID;
    case SDL_MOUSEWHEEL:
      return e.wheel.windowID;
    default:
      return 0;
  }
}

class SdlWindowImpl final : public Window, public NativeWindow {
 public:
  SdlWindowImpl(SDL_Window* window, bool passesKeysOn)
      : window_(window), id_(SDL_GetWindowID(window)), passesKeysOn_(passesKeysOn) {
    for (auto& slot : g_windows) {
      if (!slot) {
        slot = this;
        break;
      }
    }
  }
  ~SdlWindowImpl() override { Destroy(); }

  Uint32 Id() const { return id_; }
  bool PassesKeysOn() const { return passesKeysOn_; }
  void Park(WindowEvent e) { parked_.Push(e); }

  WindowEvent PumpOne() override {
    WindowEvent e;
    if (parked_.Pop(&e)) return e;
    if (!window_) return WindowEvent::None;
    // Events for windows of another copy of this layer in the process (a
    // headset runtime's preview beside the program's mirror window) go back
    // to the queue for that copy's pump, in their order.
    SDL_Event others[64];
    int otherCount = 0;
    WindowEvent result = WindowEvent::None;
    // Bounded, so a flood of events for other windows cannot stall a frame.
    for (int polls = 0; polls < 64; ++polls) {
      SDL_Event event;
      if (!SDL_PollEvent(&event)) break;
      WindowEvent translated = Translate(event);
      Uint32 target = TargetWindowId(event);
      if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        Uint32 taker = KeyTarget(target);
        if (taker == 0 && target != 0) {
          // Typed into a window of ours that passes keys on, and no window
          // here takes keys: they are for the program's windows elsewhere.
          event.key.windowID = 0;
          others[otherCount++] = event;
          continue;
        }
        target = taker;
      }
      if (target == 0) {
        // Program-wide: only the request to quit (Ctrl+C, last window
        // closed) matters, and it concerns every window.
        if (event.type != SDL_QUIT) continue;
        for (SdlWindowImpl* w : g_windows) {
          if (w && w != this) w->Park(translated);
        }
        result = translated;
        break;
      }
      if (target == id_) {
        result = translated;
        break;
      }
      SdlWindowImpl* owner = Find(target);
      if (owner) {
        owner->Park(translated);
      } else if (SDL_GetWindowFromID(target)) {
        others[otherCount++] = event;
      }
    }
    for (int i = 0; i < otherCount; ++i) SDL_PushEvent(&others[i]);
    return result;
  }

  NativeWindow* Native() override { return this; }
  void* SdlWindow() override { return window_; }

  bool SetFullscreen(bool fullscreen) override {
    if (!window_) return false;
    if (!fullscreen) return SDL_SetWindowFullscreen(window_, 0) == 0;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_DisplayMode wanted{};
    wanted.w = w;
    wanted.h = h;
    SDL_DisplayMode closest{};
    int display = SDL_GetWindowDisplayIndex(window_);
    // A real mode change only where the display offers exactly this size;
    // anything else would leave the window stretched across a mode we did
    // not ask for.
    if (display >= 0 && SDL_GetClosestDisplayMode(display, &wanted, &closest) && closest.w == w && closest.h == h &&
        SDL_SetWindowDisplayMode(window_, &closest) == 0 &&
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0) {
      return true;
    }
    return SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  }

  void Hide() override {
    if (window_) SDL_HideWindow(window_);
  }

  bool IsVisible() const override { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }

  void GetPlacement(int* x, int* y, uint32_t* width, uint32_t* height) const override {
    int px = 0, py = 0, w = 0, h = 0;
    if (window_) {
      SDL_GetWindowPosition(window_, &px, &py);
      SDL_GetWindowSize(window_, &w, &h);
    }
    *x = px;
    *y = py;
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
  }

  void ShowImage(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t pitch) override {
    if (!window_ || !rgba || width == 0 || height == 0) return;
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    // ABGR8888 is R, G, B, A in memory on little-endian machines.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), static_cast<int>(width),
                                                             static_cast<int>(height), 32, static_cast<int>(pitch),
                                                             SDL_PIXELFORMAT_ABGR8888);
    if (!source) return;
    SDL_BlitScaled(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window_);
  }

  void Destroy() override {
    if (window_) {
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
    for (auto& slot : g_windows) {
      if (slot == this) slot = nullptr;
    }
  }

 private:
  // Keys go to the window they were typed into, unless it passes them on or
  // none had the focus yet (keys pressed before the window system gave it
  // out): then to the first window that takes keys.
  // 0 when the window passes them on and no window here takes keys.
  static Uint32 KeyTarget(Uint32 target) {
    for (SdlWindowImpl* w : g_windows) {
      if (w && w->Id() == target && !w->PassesKeysOn()) return target;
    }
    for (SdlWindowImpl* w : g_windows) {
      if (w && !w->PassesKeysOn()) return w->Id();
    }
    return Find(target) ? 0 : target;
  }

  static SdlWindowImpl* Find(Uint32 id) {
    for (SdlWindowImpl* w : g_windows) {
      if (w && w->Id() == id) return w;
    }
    return nullptr;
  }

  SDL_Window* window_;
  Uint32 id_;
  bool passesKeysOn_;
  ParkedEvents parked_;
};

}  // namespace

bool VideoAvailable(std::string* error) {
  if (InitVideo()) return true;
  if (error) *error = g_videoError;
  return false;
}

std::unique_ptr<Window> CreateWindow(const WindowDesc& desc, std::string* error) {
  if (!InitVideo()) {
    if (error) *error = "no display: " + g_videoError;
    return nullptr;
  }
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (desc.forSwapChain) flags |= SDL_WINDOW_VULKAN;
  if (desc.style == WindowStyle::Popup) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* window =
      SDL_CreateWindow(desc.title, desc.x, desc.y, static_cast<int>(desc.width), static_cast<int>(desc.height), flags);
  if (!window) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  // A captioned window offers no way to resize it; the close button is the
  // window manager's and stays one of the two ways to end the run.
  SDL_SetWindowResizable(window, SDL_FALSE);
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);
  if (desc.hideCursor) SDL_ShowCursor(SDL_DISABLE);
  return std::make_unique<SdlWindowImpl>(window, desc.passesKeysOn);
}

bool ScreenSize(uint32_t* width, uint32_t* height) {
  if (!InitVideo()) return false;
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  *width = static_cast<uint32_t>(mode.w);
  *height = static_cast<uint32_t>(mode.h);
  return true;
}

std::vector<DisplayMode> DisplayModes() {
  std::vector<DisplayMode> modes;
  if (!InitVideo()) return modes;
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
    modes.push_back(
        {static_cast<uint32_t>(m.w), static_cast<uint32_t>(m.h), static_cast<uint32_t>(std::max(m.refresh_rate, 0))});
  }
  return modes;
}

bool NoDisplayNamed() {
#ifdef _WIN32
  return false;
#else
  return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
#endif
}

void ShowErrorBox(const char* text, const char* caption) {
  Log(caption, LogLevel::Error, "%s", text);
  if (!Settings().Flag("VELL_ERROR_BOX", true)) return;
  if (!InitVideo()) return;
  // SDL draws the box in a child process (or a dialog program) and waits for it.
  os::HelperWatch watch;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

void EndErrorBoxes() { os::EndForkedHelpers(); }

}  // namespace platform

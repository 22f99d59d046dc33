#include "tests/programs/XWindows.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstring>

namespace xwindows {
namespace {

bool OwnedBy(Display* display, Window window, int pid) {
  if (pid == 0) return true;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Atom property = XInternAtom(display, "_NET_WM_PID", False);
  bool owned = false;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1 && format == 32) {
    owned = static_cast<int>(*reinterpret_cast<unsigned long*>(data)) == pid;
  }
  if (data) XFree(data);
  return owned;
}

// The title as stored, whatever its encoding: SDL's message box stores a
// UTF-8 title, which XFetchName does not return.
bool Titled(Display* display, Window window, const char* title) {
  XTextProperty name{};
  if (!XGetWMName(display, window, &name) || !name.value) return false;
  const bool match =
      name.format == 8 && name.nitems == std::strlen(title) && std::memcmp(name.value, title, name.nitems) == 0;
  XFree(name.value);
  return match;
}

Window FindIn(Display* display, Window parent, const char* title, int pid) {
  if (Titled(display, parent, title) && OwnedBy(display, parent, pid)) return parent;
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) found = FindIn(display, children[i], title, pid);
    if (children) XFree(children);
  }
  return found;
}

// Windows of other programs on the display come and go while the tree is
// walked, so a window found a moment ago may be gone by the next request.
// Xlib's default handler exits the process on the resulting BadWindow; while
// the helper works, errors on its own connection are noted instead, and
// errors on any other connection (SDL's, in a test that has windows of its
// own) still reach the handler that was there before.
class ToleratedErrors {
 public:
  explicit ToleratedErrors(Display* display) : display_(display), outer_(current_) {
    current_ = this;
    previous_ = XSetErrorHandler(&Handle);
  }
  ~ToleratedErrors() {
    XSetErrorHandler(previous_);
    current_ = outer_;
  }
  ToleratedErrors(const ToleratedErrors&) = delete;
  ToleratedErrors& operator=(const ToleratedErrors&) = delete;

  // True when a request since the last call failed.
  bool TakeFailure() {
    bool failed = failed_;
    failed_ = false;
    return failed;
  }

 private:
  static int Handle(Display* display, XErrorEvent* error) {
    for (ToleratedErrors* t = current_; t; t = t->outer_) {
      if (t->display_ == display) {
        t->failed_ = true;
        return 0;
      }
    }
    return current_ && current_->previous_ ? current_->previous_(display, error) : 0;
  }

  static inline ToleratedErrors* current_ = nullptr;
  Display* display_;
  ToleratedErrors* outer_;
  XErrorHandler previous_ = nullptr;
  bool failed_ = false;
};

template <typename Action>
bool WithWindow(const char* title, int pid, Action action) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool done = false;
  {
    ToleratedErrors errors(display);
    Window window = FindIn(display, DefaultRootWindow(display), title, pid);
    XSync(display, False);
    errors.TakeFailure();  // other windows that vanished during the walk
    if (window) {
      done = action(display, window);
      // The window vanishing before the action reached it is no success:
      // the caller tries again or reports it.
      XSync(display, False);
      if (errors.TakeFailure()) done = false;
    }
    XCloseDisplay(display);
  }
  return done;
}

}  // namespace

bool Exists(const char* title, int pid) {
  return WithWindow(title, pid, [](Display*, Window) { return true; });
}

bool SendEscape(const char* title, int pid) {
  return WithWindow(title, pid, [](Display* display, Window window) {
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.time = CurrentTime;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, XK_Escape);
    key.type = KeyPress;
    bool sent = XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key)) != 0;
    key.type = KeyRelease;
    sent = XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key)) != 0 && sent;
    return sent;
  });
}

bool PressReturn(const char* title, int pid) {
  return WithWindow(title, pid, [](Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) return false;
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    const KeyCode key = XKeysymToKeycode(display, XK_Return);
    return XTestFakeKeyEvent(display, key, True, CurrentTime) && XTestFakeKeyEvent(display, key, False, CurrentTime);
  });
}

bool SendClose(const char* title, int pid) {
  return WithWindow(title, pid, [](Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    return XSendEvent(display, window, False, NoEventMask, &event) != 0;
  });
}

}  // namespace xwindows

namespace xwindows {

bool Capture(const char* title, int pid, std::vector<uint8_t>* rgb, int* width, int* height) {
  return WithWindow(title, pid, [&](Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    // On top first, as a user would bring it up to look at it: what the
    // screen shows over it is what XGetImage returns.
    XRaiseWindow(display, window);
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    *width = attributes.width;
    *height = attributes.height;
    rgb->clear();
    for (int y = 0; y < attributes.height; ++y) {
      for (int x = 0; x < attributes.width; ++x) {
        unsigned long p = XGetPixel(image, x, y);
        rgb->push_back(static_cast<uint8_t>((p & image->red_mask) >> 16));
        rgb->push_back(static_cast<uint8_t>((p & image->green_mask) >> 8));
        rgb->push_back(static_cast<uint8_t>(p & image->blue_mask));
      }
    }
    XDestroyImage(image);
    return true;
  });
}

}  // namespace xwindows

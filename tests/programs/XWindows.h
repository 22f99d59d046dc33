// Drives a program's windows from outside, as a user would: finds a window by
// its title on the X display and sends it the Esc key or a request to close.
#pragma once

namespace xwindows {

// True when a window titled `title` exists on $DISPLAY.
bool Exists(const char* title);
// Esc pressed and released in the window titled `title`.
bool SendEscape(const char* title);
// The window manager's close request (the title bar's close button).
bool SendClose(const char* title);

}  // namespace xwindows

// Drives a program's windows from outside, as a user would: finds a window by
// its title on the X display and sends it the Esc key or a request to close,
// or focuses it and types Return on the display's keyboard.
#pragma once

#include <cstdint>
#include <vector>

namespace xwindows {

// Windows are found by title and, where `pid` is not 0, by the process that
// made them (several programs may share one display while tests run).
// Windows vanishing while the helper looks are no error: the call then
// returns false, and callers try again until their own deadline.

// True when such a window exists on $DISPLAY.
bool Exists(const char* title, int pid = 0);
// Esc pressed and released in the window.
bool SendEscape(const char* title, int pid = 0);
// Focuses the window and presses and releases Return through the X server's
// test extension, as a person's keyboard would: the key goes to whatever
// window holds the focus then. False when the window is not on screen.
bool PressReturn(const char* title, int pid = 0);
// The window manager's close request (the title bar's close button).
bool SendClose(const char* title, int pid = 0);
// Raises the window and reads what it shows, as RGB bytes, rows top first.
bool Capture(const char* title, int pid, std::vector<uint8_t>* rgb, int* width, int* height);

}  // namespace xwindows

// close_window TITLE SECONDS: closes the top-level windows titled TITLE as a
// user would (WM_CLOSE), waiting up to SECONDS for one to appear. The
// Windows program runs use it where the Linux ones send X events: to dismiss
// an error box and to end a show early. Exit code 0 once a window was closed,
// 1 when none appeared in time, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: close_window TITLE SECONDS\n");
    return 2;
  }
  const std::string title = argv[1];
  const double seconds = std::atof(argv[2]);
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000.0);
  bool closed = false;
  // After the first close, a short grace period also closes a second window
  // of that title (a box that opens over another).
  ULONGLONG stopAt = deadline;
  while (GetTickCount64() < stopAt) {
    if (HWND window = FindWindowA(nullptr, title.c_str())) {
      PostMessageA(window, WM_CLOSE, 0, 0);
      if (!closed) stopAt = GetTickCount64() + 1000;
      closed = true;
    }
    Sleep(100);
  }
  if (!closed) std::fprintf(stderr, "close_window: no window titled \"%s\" within %g s\n", title.c_str(), seconds);
  return closed ? 0 : 1;
}

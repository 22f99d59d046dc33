// The X helper on a display whose windows come and go while it looks, as
// they do while other programs start and end beside a test.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/programs/PrivateDisplay.h"
#include "tests/programs/XWindows.h"

namespace {

constexpr const char* kChurnTitle = "short-lived";

// Keeps a handful of titled windows on the display, each replaced by a new
// one a moment after it was made, until killed.
[[noreturn]] void Churn() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) _exit(1);
  Window windows[8] = {};
  for (unsigned step = 0;; ++step) {
    Window& w = windows[step % 8];
    if (w) XDestroyWindow(display, w);
    w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
    XStoreName(display, w, kChurnTitle);
    XMapWindow(display, w);
    XSync(display, False);
    usleep(500);
  }
}

TEST(XWindows, LookupsAndActionsSurviveWindowsThatVanishMeanwhile) {
  std::string error;
  if (!xwindows::UsePrivateDisplay(&error)) {
    ASSERT_TRUE(error.empty()) << error;
    GTEST_SKIP() << "needs a display (install Xvfb)";
  }
  pid_t churn = fork();
  ASSERT_GE(churn, 0);
  if (churn == 0) Churn();

  // A window found by the walk may be gone by the next request; a dying
  // helper ends this process, which fails the test.
  size_t reached = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline) {
    reached += xwindows::SendEscape(kChurnTitle);
    reached += xwindows::SendClose(kChurnTitle);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    xwindows::Capture(kChurnTitle, 0, &rgb, &w, &h);
    EXPECT_FALSE(xwindows::Exists("never made"));
  }
  kill(churn, SIGKILL);
  int status = 0;
  waitpid(churn, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the window maker ended early";
  // The windows were there to be found: the walk did meet the churn.
  EXPECT_GT(reached, 0u);
}

}  // namespace

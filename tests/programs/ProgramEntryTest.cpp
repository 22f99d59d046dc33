// The programs' last guard: whatever escapes the show becomes one message and
// exit code 1, never an abort.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/cli/ToolMain.h"

namespace {

TEST(ProgramEntry, AnExceptionThatReachesTheTopIsReportedWithExitOne) {
  const platform::cli::ToolInfo program{"demo", "", "", {}, {}, ""};
  struct Case {
    int (*body)();
    std::string said;
  };
  // The bodies throw an allocation failure, an exception with a message of its own, and an int.
  // The int is no std::exception and has no what(), so its expected line stops after "unexpected
  // failure".
  const Case cases[] = {
      {[]() -> int { throw std::bad_alloc(); }, "demo: out of memory\n"},
      {[]() -> int { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
       "demo: unexpected failure: Resource temporarily unavailable\n"},
      {[]() -> int { throw 42; }, "demo: unexpected failure\n"},
  };
  for (const Case& c : cases) {
    // Capture starts afresh for each case, because GetCapturedStderr() also ends it.
    testing::internal::CaptureStderr();
    const int code = platform::cli::RunGuarded(program, c.body);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(code, 1) << c.said;
  }
  // 130 differs from both 0 and the guard's own 1, so neither could pass for it.
  EXPECT_EQ(platform::cli::RunGuarded(program, [] { return 130; }), 130) << "a show's own exit code passes through";
}

}  // namespace

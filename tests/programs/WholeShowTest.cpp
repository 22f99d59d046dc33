// A whole show on each program: it ends by the music clock, about 84 s after
// the music starts, with both eyes submitted in every frame.
#include "tests/programs/ProgramsFixture.h"

namespace programs_test {
namespace {

TEST_P(Programs, WholeShowEndsByTheMusicClock) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD_DUMP"] = nullptr;
  programs::ProgramRun run(GetParam().path, environment_, OutputPath());
  // Start-up is timed apart from the show: on a loaded machine it alone may
  // take a minute.
  ASSERT_TRUE(run.WaitFor([&] { return MusicStarted(); }, 150s)) << "the music never started\n" << run.Output();
  ASSERT_TRUE(run.WaitForExit(150s)) << run.Output();
  std::string output = run.Output();
  EXPECT_EQ(run.ExitCode(), 0) << output;
  // 82 s of music plus the 2 s the clock reads 0; the music was seen
  // starting a little late at most.
  EXPECT_GT(MusicSecondsRun(run), 82.0);
  // The last frame and the teardown, slow on a loaded machine.
  EXPECT_LT(MusicSecondsRun(run), 84.0 + 40.0);
  FrameStats stats = ReadStats(output);
  EXPECT_GT(stats.frames, 10) << output;  // lavapipe draws the scene at a few frames a second
  EXPECT_EQ(stats.bothEyes, stats.frames) << output;
  EXPECT_EQ(output.find("gpu validation:"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Programs, VELL_BOTH_PROGRAMS);

}  // namespace
}  // namespace programs_test

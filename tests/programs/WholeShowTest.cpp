// A whole show on each program: it ends by the music clock, about 84 s after
// the music starts, with both eyes submitted in every frame.
#include "tests/programs/ProgramsFixture.h"

namespace programs_test {
namespace {

TEST_P(Programs, WholeShowEndsByTheMusicClock) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  environment["VELL_HMD_DUMP"] = nullptr;
  programs::ProgramRun run(GetParam().path, environment, OutputPath());
  ASSERT_TRUE(run.WaitForExit(240s)) << run.Output();
  std::string output = run.Output();
  EXPECT_EQ(run.ExitCode(), 0) << output;
  // 82 s of music plus the 2 s the clock reads 0, plus start-up.
  EXPECT_GT(run.SecondsRun(), 83.0);
  EXPECT_LT(run.SecondsRun(), 150.0);   // start-up on a loaded machine included
  FrameStats stats = ReadStats(output);
  EXPECT_GT(stats.frames, 10) << output;   // lavapipe draws the scene at a few frames a second
  EXPECT_EQ(stats.bothEyes, stats.frames) << output;
  EXPECT_EQ(output.find("gpu validation:"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Programs, VELL_BOTH_PROGRAMS);

}  // namespace
}  // namespace programs_test

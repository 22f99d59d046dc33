// The programs as a user runs them, with faults injected from outside: one
// GPU object creation failing (VELL_GPU_FAIL_AT) at each start-up step, and a
// whole show whose audio device vanishes and whose audio thread is starved.
// Only the headset's Create and the device's own creation decide anything;
// every other failed creation leaves a show that runs.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene/Scene.h"
#include "render/PostChain.h"
#include "device/RenderDevice.h"
#include "headset/libovr/LibOvrSession.h"
#include "headset/openvr/OpenVrSession.h"
#include "gpu/Gpu.h"
#include "tests/programs/ProgramsFixture.h"

namespace programs_test {
namespace {

// Creations made by each start-up step of a program, counted here with the
// classes the program uses, in its order and on the same simulated headset.
struct StartUpCreations {
  uint32_t device = 0, session = 0, scene = 0;
};

template <class Session>
StartUpCreations CountStartUp(device::WindowMode windowMode, geometry::SpherePrecision precision) {
  setenv("VELL_HMD_EYE", "64x64", 1);
  setenv("VELL_HMD_PREVIEW", "0", 1);
  StartUpCreations counts;
  device::DisplaySettings settings;
  settings.width = 640;
  settings.height = 360;
  settings.windowMode = windowMode;
  device::RenderDevice device;
  uint32_t mark = gpu::CreationCount();
  EXPECT_TRUE(device.Create(settings));
  counts.device = gpu::CreationCount() - mark;
  {
    Session session(device);
    mark = gpu::CreationCount();
    EXPECT_TRUE(session.Create());
    counts.session = gpu::CreationCount() - mark;
    uint32_t width = 0, height = 0;
    session.GetEyeImageSize(width, height);
    {
      scene::Scene scene(device, precision);
      render::PostChain post(device, scene.sceneTarget);
      mark = gpu::CreationCount();
      platform::Random random;
      scene.Create(width, height, random);
      post.Create(width, height);
      counts.scene = gpu::CreationCount() - mark;
      scene.ReleaseFixedStates();
    }
    session.Shutdown();
  }
  device.Destroy();
  return counts;
}

StartUpCreations Count(const Program& program) {
  if (std::string(program.name) == "demo_ovr")
    return CountStartUp<headset::LibOvrSession>(device::WindowMode::FullScreen, geometry::SpherePrecision::Double);
  return CountStartUp<headset::OpenVrSession>(device::WindowMode::Captioned, geometry::SpherePrecision::Single);
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ProgramFaults : public Programs {
 protected:
  // Runs with creation `nth` failing until frame 3 reached the compositor,
  // then presses Esc: the show must have run and end as usual.
  void RunWithFailureAndStop(uint32_t nth, bool bothEyes) {
    const std::string at = std::to_string(nth);
    environment_["VELL_GPU_FAIL_AT"] = at.c_str();
    programs::ProgramRun run(GetParam().path, environment_, OutputPath());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor([&] { return FrameWritten(3); }, 120s)) << run.Output();
    ASSERT_TRUE(run.WaitFor([&] { return xwindows::SendEscape(kMirrorTitle, run.Pid()); }, 10s));
    ASSERT_TRUE(run.WaitForExit(60s)) << run.Output();
    output_ = run.Output();
    EXPECT_EQ(run.ExitCode(), 0) << output_;
    const FrameStats stats = ReadStats(output_);
    EXPECT_GE(stats.frames, 4) << output_;
    if (bothEyes) {
      EXPECT_EQ(stats.bothEyes, stats.frames) << output_;
    }
    EXPECT_EQ(output_.find("gpu validation:"), std::string::npos) << output_;
    EXPECT_EQ(Occurrences(output_, "the show goes on without what the GPU could not make"), 1u) << output_;
    EXPECT_TRUE(fs::exists(audioFile_)) << "the music never started";
  }

  std::string output_;  // the last run's stdout and stderr
};

TEST_P(ProgramFaults, AFailedMirrorBackBufferDecidesNothing) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  const StartUpCreations counts = Count(GetParam());
  ASSERT_GE(counts.device, 1u) << "the mirror's back buffer is the device's first creation";
  RunWithFailureAndStop(1, true);
}

TEST_P(ProgramFaults, AFailedFirstEyeImage) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  const StartUpCreations counts = Count(GetParam());
  ASSERT_GE(counts.session, 2u);
  const std::string at = std::to_string(counts.device + 1);
  if (std::string(GetParam().name) == "demo_ovr") {
    // The eye's texture chain cannot be made, so the headset's Create fails.
    environment_["VELL_GPU_FAIL_AT"] = at.c_str();
    RunToStartUpError("Vell error: Error creating VR!");
    EXPECT_NE(lastOutput_.find("gpu: CreateTexture2D failed: the injected failure"), std::string::npos) << lastOutput_;
    EXPECT_EQ(lastOutput_.find("the show goes on"), std::string::npos) << "it does not\n" << lastOutput_;
  } else {
    // The left eye's texture is not examined: the show runs, that eye
    // submits nothing.
    RunWithFailureAndStop(counts.device + 1, false);
  }
}

TEST_P(ProgramFaults, FailedSceneCreationsLeaveAShowThatRuns) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  const StartUpCreations counts = Count(GetParam());
  ASSERT_GT(counts.scene, 20u);
  const uint32_t first = counts.device + counts.session + 1;
  // The depth buffer, a shader stage in the middle, the final quad.
  for (uint32_t nth : {first, first + counts.scene / 2, first + counts.scene - 1}) {
    SCOPED_TRACE("creation " + std::to_string(nth) + " fails");
    RunWithFailureAndStop(nth, true);
    // One line names what the scene lacks; the first creation is the depth buffer.
    EXPECT_EQ(Occurrences(output_, "the scene was built without the "), 1u) << output_;
    if (nth == first) {
      EXPECT_NE(output_.find("the scene was built without the depth buffer; the show plays on"), std::string::npos)
          << output_;
    }
    fs::remove_all(dir_ / "eyes");
    fs::create_directories(dir_ / "eyes");
    fs::remove(audioFile_);
  }
}

TEST_P(ProgramFaults, AFailedSceneCreationIsSaidOnceWithoutValidation) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  const StartUpCreations counts = Count(GetParam());
  ASSERT_GT(counts.scene, 20u);
  environment_["VELL_GPU_VALIDATION"] = "0";
  const uint32_t nth = counts.device + counts.session + counts.scene / 2;
  RunWithFailureAndStop(nth, true);
  // The injected failure is the only one, and only the first failure is said.
  EXPECT_EQ(Occurrences(output_, "the show goes on without what the GPU could not make"), 1u) << output_;
  EXPECT_EQ(Occurrences(output_, "gpu: Create"), 1u) << output_;
  EXPECT_NE(output_.find("failed: the injected failure"), std::string::npos) << output_;
  EXPECT_EQ(Occurrences(output_, "refused:"), 0u) << output_;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramFaults, VELL_BOTH_PROGRAMS);

class WholeShowFaults : public Programs {};

TEST_P(WholeShowFaults, TheShowEndsOnTheMusicClockAfterTheDeviceGoesAndTheThreadStalls) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD_DUMP"] = nullptr;
  // The device goes after 5 s. At 20 s the audio thread sleeps 3.5 s, which
  // leaves the play cursor more than a second past its write position; it
  // then waits for the cursor to come round, so the music falls 4 s behind.
  environment_["VELL_AUDIO_FAULT"] = "drop-at:5,stall-at:20:3500";
  programs::ProgramRun run(GetParam().path, environment_, OutputPath());
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitFor([&] { return MusicStarted(); }, 120s)) << run.Output();
  ASSERT_TRUE(run.WaitForExit(150s)) << run.Output();
  const std::string output = run.Output();
  EXPECT_EQ(run.ExitCode(), 0) << output;
  EXPECT_NE(output.find("output device lost (injected fault)"), std::string::npos) << output;
  EXPECT_NE(output.find("stalls for 3500 ms (injected fault)"), std::string::npos) << output;
  // 2 s of the ring's silence, 82 s of music, 4 s lost to the stall; the
  // loop looks at the clock once per frame, and frames are slow here.
  EXPECT_GT(MusicSecondsRun(run), 87.5) << output;
  EXPECT_LT(MusicSecondsRun(run), 95.0) << output;
  const FrameStats stats = ReadStats(output);
  EXPECT_GT(stats.frames, 10) << output;
  EXPECT_EQ(stats.bothEyes, stats.frames) << output;
}

// The music the disk driver played: 16-bit stereo frames.
std::vector<int16_t> PlayedFrames(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The played windows of 10 ms that sound and are the same samples as the
// window one ring length (two seconds) before: music heard twice.
size_t ReplayedWindows(const std::vector<int16_t>& samples) {
  constexpr size_t kWindow = 441 * 2, kRing = 88200 * 2;
  size_t replayed = 0;
  for (size_t at = kRing; at + kWindow <= samples.size(); at += kWindow) {
    const auto window = samples.begin() + std::ptrdiff_t(at);
    const bool sounds = std::any_of(window, window + kWindow, [](int16_t v) { return v != 0; });
    if (sounds && std::equal(window, window + kWindow, window - std::ptrdiff_t(kRing))) ++replayed;
  }
  return replayed;
}

TEST_P(WholeShowFaults, AStallPlaysSilenceNotTheMusicOfTwoSecondsBefore) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD_DUMP"] = nullptr;
  environment_["VELL_SHOW_FROM"] = "72";
  // 3.5 s: the ring's two seconds play out and the cursor goes on for 1.5 s
  // over frames already heard.
  environment_["VELL_AUDIO_FAULT"] = "stall-at:3:3500";
  programs::ProgramRun run(GetParam().path, environment_, OutputPath());
  ASSERT_TRUE(run.WaitForExit(150s)) << run.Output();
  EXPECT_EQ(run.ExitCode(), 0) << run.Output();
  EXPECT_NE(run.Output().find("stalls for 3500 ms (injected fault)"), std::string::npos) << run.Output();
  const std::vector<int16_t> played = PlayedFrames(audioFile_);
  ASSERT_GT(played.size(), size_t(44100) * 2 * 10) << "ten seconds of music at least";
  EXPECT_EQ(ReplayedWindows(played), 0u);
}

// An audio thread stuck for ten minutes: the show's clock runs on without
// it, the show ends by itself and the stop waits only so long. Both audio
// faults on the null output, where the device loss has nothing to act on.
TEST_P(WholeShowFaults, AStuckAudioThreadHoldsNeitherTheShowsEndNorAStop) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD_DUMP"] = nullptr;
  environment_["VELL_SHOW_FROM"] = "76";
  environment_["VELL_AUDIO"] = "null";
  environment_["VELL_AUDIO_FAULT"] = "drop-at:1,stall-at:1:600000";
  {
    programs::ProgramRun run(GetParam().path, environment_, OutputPath());
    ASSERT_TRUE(run.WaitForExit(120s)) << "the show never ended\n" << run.Output();
    const std::string output = run.Output();
    EXPECT_EQ(run.ExitCode(), 0) << output;
    EXPECT_EQ(Occurrences(output, "drop-at:1 is not applied: the null output has no device to lose"), 1u) << output;
    EXPECT_EQ(Occurrences(output, "the audio thread has written nothing for 5 s"), 1u) << output;
    EXPECT_EQ(Occurrences(output, "the audio thread did not stop within 2000 ms"), 1u) << output;
    EXPECT_GT(ReadStats(output).frames, 0) << output;
  }
  // Stopped mid-stall by the first SIGTERM.
  fs::remove(OutputPath());  // so the wait below reads this run's words only
  programs::ProgramRun run(GetParam().path, environment_, OutputPath());
  ASSERT_TRUE(run.WaitFor([&] { return run.Output().find("stalls for 600000 ms") != std::string::npos; }, 120s))
      << run.Output();
  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
  ASSERT_TRUE(run.WaitForExit(30s)) << "the first SIGTERM did not end the show\n" << run.Output();
  EXPECT_EQ(run.ExitCode(), 130) << run.Output();
  EXPECT_GT(ReadStats(run.Output()).frames, 0) << "the shutdown ran whole\n" << run.Output();
}

// A refused fault setting is said once, though the output and the audio
// thread both take their faults from it.
TEST_P(WholeShowFaults, ARefusedFaultSettingIsSaidOnce) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD_DUMP"] = nullptr;
  environment_["VELL_SHOW_FROM"] = "81";
  environment_["VELL_AUDIO_FAULT"] = "stall-at:1:4294967295";
  programs::ProgramRun run(GetParam().path, environment_, OutputPath());
  ASSERT_TRUE(run.WaitForExit(120s)) << run.Output();
  EXPECT_EQ(run.ExitCode(), 0) << run.Output();
  EXPECT_EQ(Occurrences(run.Output(), "ignoring VELL_AUDIO_FAULT=stall-at:1:4294967295: expected"), 1u) << run.Output();
  EXPECT_TRUE(MusicStarted()) << "the music played on the device";
}

INSTANTIATE_TEST_SUITE_P(OpenVr, WholeShowFaults, ::testing::Values(Program{"demo_openvr", DEMO_OPENVR_PATH}),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace programs_test

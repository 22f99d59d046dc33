// Both programs run as a user would run them, on the virtual display with the
// simulated headset: frames reach the compositor, Esc and closing the window
// end the run cleanly, start-up errors are reported and end it with 1.
#include <signal.h>

#include <cstring>
#include <regex>
#include <set>
#include <thread>

#include "VellVersion.h"

#include "tests/programs/ProgramsFixture.h"

namespace programs_test {
namespace {

TEST_P(Programs, EscEndsTheRunAfterTheFrameWithExitZero) { RunAndStop(xwindows::SendEscape); }

TEST_P(Programs, ClosingTheWindowEndsTheRunWithExitZero) { RunAndStop(xwindows::SendClose); }

// Ctrl-C and SIGTERM end the show as Esc does, and say so in the exit code.
TEST_P(Programs, SigintEndsTheRunCleanlyWithExit130) {
  RunAndStop([](const char*, int pid) { return kill(pid, SIGINT) == 0; }, 130);
}

TEST_P(Programs, SigtermEndsTheRunCleanlyWithExit130) {
  RunAndStop([](const char*, int pid) { return kill(pid, SIGTERM) == 0; }, 130);
}

// The programs take --help and --version and nothing else.
TEST_P(Programs, CommandLineTakesHelpAndVersionOnly) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string said;
  };
  const std::string name = GetParam().name;
  const Case cases[] = {
      {{"--version"}, 0, name + " (Vell) " VELL_VERSION "\n"},
      {{"--help"}, 0, "Usage: " + name + " [--help | --version]\n\nPlays the Vell show"},
      {{"--bogus"},
       2,
       name + ": unknown option --bogus\nUsage: " + name + " [--help | --version]\nTry '" + name + " --help'"},
      {{"extra"}, 2, name + ": unexpected argument 'extra'\nUsage: "},
      {{"--version", "extra"}, 2, name + ": unexpected argument 'extra'\nUsage: "},
      {{"--help", "--version"}, 2, name + ": unexpected argument '--version'\nUsage: "},
      {{"extra", "--help"}, 2, name + ": unexpected argument 'extra'\nUsage: "},
  };
  for (const Case& c : cases) {
    programs::ProgramRun run(GetParam().path, environment_, OutputPath(), c.arguments);
    const std::string line = testing::PrintToString(c.arguments);
    ASSERT_TRUE(run.WaitForExit(30s)) << line;
    EXPECT_EQ(run.ExitCode(), c.exitCode) << line;
    EXPECT_NE(run.Output().find(c.said), std::string::npos) << line << " said:\n" << run.Output();
    EXPECT_FALSE(FrameWritten(0)) << line << " ran the show";
  }
}

// With the default stride the compositor writes the first frame of every
// second of its clock, whatever the frame rate: not every 90th frame, which
// a machine drawing a frame a second would reach only once in a show.
TEST_P(Programs, TheDefaultDumpStrideWritesAFrameEverySecond) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD_DUMP_EVERY"] = nullptr;
  programs::ProgramRun run(GetParam().path, environment_, OutputPath());
  const auto writtenFrames = [&] {
    std::set<long> frames;
    for (const auto& entry : fs::directory_iterator(dir_ / "eyes")) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 12 && name.ends_with("-right.png")) frames.insert(std::stol(name.substr(6, 6)));
    }
    return frames;
  };
  ASSERT_TRUE(run.WaitFor([&] { return writtenFrames().size() >= 4; }, 120s)) << run.Output();
  ASSERT_TRUE(run.WaitFor([&] { return kill(run.Pid(), SIGTERM) == 0; }, 10s));
  ASSERT_TRUE(run.WaitForExit(60s)) << run.Output();
  EXPECT_NE(run.Output().find("the first frame of every 1 s"), std::string::npos) << run.Output();
  const std::set<long> frames = writtenFrames();
  EXPECT_EQ(*frames.begin(), FirstFrameWritten());
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](long f) { return f % 90 != 0; }))
      << "only every 90th frame was written";
}

// VELL_SHOW_FROM starts the show late: the first eye images are the picture
// the capture tool draws at that moment, here in the fade, and opaque
// although the post chain's alpha falls with the fade.
TEST_P(Programs, ShowFromStartsAtThatMomentWithOpaqueEyeImages) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_SHOW_FROM"] = "74";
  programs::ProgramRun run(GetParam().path, environment_, OutputPath());
  ASSERT_TRUE(run.WaitFor([&] { return FirstFrameWritten() >= 0; }, 120s)) << run.Output();
  ASSERT_TRUE(run.WaitFor([&] { return kill(run.Pid(), SIGTERM) == 0; }, 10s));
  ASSERT_TRUE(run.WaitForExit(60s)) << run.Output();
  EXPECT_EQ(run.ExitCode(), 130) << run.Output();
  char first[32];
  std::snprintf(first, sizeof first, "frame-%06d-", FirstFrameWritten());

  // demo_openxr stores its eye images as demo_ovr does.
  const std::string program = std::string(GetParam().name) == "demo_openvr" ? "openvr" : "ovr";
  for (const char* eye : {"left", "right"}) {
    const std::string captured = (dir_ / (std::string("capture-") + eye + ".png")).string();
    programs::ProgramRun capture(
        SHOWCAPTURE_PATH, environment_, (dir_ / "capture.txt").string(),
        {"--time", "74", "--view", eye, "--size", "64x64", "--program", program, "-q", "-o", captured});
    ASSERT_TRUE(capture.WaitForExit(120s));
    ASSERT_EQ(capture.ExitCode(), 0) << capture.Output();
    const Image shown = Load(dir_ / "eyes" / (first + std::string(eye) + ".png"));
    const Image expected = Load(captured);
    ASSERT_EQ(shown.width, 64u) << eye;
    size_t lit = 0, seeThrough = 0;
    for (size_t i = 0; i < shown.rgba.size(); i += 4) {
      lit += shown.rgba[i] + shown.rgba[i + 1] + shown.rgba[i + 2] > 30;
      seeThrough += shown.rgba[i + 3] != 255;
    }
    EXPECT_GT(lit, 64u * 64u / 20) << eye << ": the fade is not over yet at 74 s";
    EXPECT_EQ(seeThrough, 0u) << eye;
    // The capture tool draws the simulated display's own eye views; an
    // OpenXR runtime places its views itself (in its stage space).
    if (GetParam().picturelessFrames == 0) {
      EXPECT_TRUE(shown.rgba == expected.rgba) << eye << ": not the picture at 74 s";
    }
  }
}

// Eye images larger than the device can hold would leave the targets empty;
// the program says so and stops like any other headset error.
TEST_P(Programs, EyeImagesTooLargeForTheDeviceAreAStartUpError) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD_EYE"] = "16384x16384";
  RunToStartUpError("Vell error: Error creating VR!");
  EXPECT_NE(lastOutput_.find("eye images of 16384x16384 are too large"), std::string::npos) << lastOutput_;
}

TEST_P(Programs, EyeImagesAreTheSceneAndDifferBetweenTheEyes) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD_EYE"] = "96x96";
  programs::ProgramRun run(GetParam().path, environment_, OutputPath());
  ASSERT_TRUE(run.WaitFor([&] { return FrameWritten(5); }, 120s)) << run.Output();
  ASSERT_TRUE(run.WaitFor([&] { return xwindows::SendEscape(kMirrorTitle, run.Pid()); }, 10s));
  ASSERT_TRUE(run.WaitForExit(60s));
  EXPECT_EQ(run.Output().find("gpu validation:"), std::string::npos) << run.Output();

  Image left = Load(dir_ / "eyes" / "frame-000005-left.png");
  Image right = Load(dir_ / "eyes" / "frame-000005-right.png");
  ASSERT_EQ(left.width, 96u);
  ASSERT_EQ(right.width, 96u);
  for (const Image* image : {&left, &right}) {
    std::set<uint32_t> colours;
    size_t lit = 0;
    for (size_t i = 0; i < image->rgba.size(); i += 4) {
      colours.insert(image->rgba[i] | image->rgba[i + 1] << 8 | image->rgba[i + 2] << 16);
      if (image->rgba[i] + image->rgba[i + 1] + image->rgba[i + 2] > 30) ++lit;
    }
    EXPECT_GT(colours.size(), 20u) << "a nearly uniform eye image";
    EXPECT_GT(lit, image->rgba.size() / 4 / 20) << "a nearly black eye image";
  }
  size_t differing = 0;
  for (size_t i = 0; i < left.rgba.size(); ++i) differing += left.rgba[i] != right.rgba[i];
  EXPECT_GT(differing, left.rgba.size() / 50) << "both eyes got the same image";
}

TEST_P(Programs, PreviewShowsBothEyesAndPassesEscOn) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD_PREVIEW"] = "1";
  environment_["VELL_HMD_EYE"] = "96x96";
  programs::ProgramRun run(GetParam().path, environment_, OutputPath());
  ASSERT_TRUE(run.WaitFor([&] { return FrameWritten(4); }, 120s)) << run.Output();
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  size_t lit[2] = {0, 0}, differing = 0;
  // Left and right halves: each eye's picture, and not the same picture.
  // The preview shows a frame once it is mapped and has drawn the next one,
  // which a loaded machine may take long to do.
  run.WaitFor(
      [&] {
        lit[0] = lit[1] = differing = 0;
        if (!xwindows::Capture("Vell headset preview", run.Pid(), &rgb, &w, &h) || w != 2 * 96 || h != 96) return false;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w / 2; ++x) {
            for (int half = 0; half < 2; ++half) {
              const uint8_t* p = &rgb[(size_t(y) * w + x + half * w / 2) * 3];
              if (p[0] + p[1] + p[2] > 30) ++lit[half];
            }
            differing += rgb[(size_t(y) * w + x) * 3 + 1] != rgb[(size_t(y) * w + x + w / 2) * 3 + 1];
          }
        }
        return lit[0] > 96u * 96u / 20 && lit[1] > 96u * 96u / 20 && differing > 96u * 96u / 50;
      },
      90s);
  ASSERT_EQ(w, 2 * 96) << run.Output();
  ASSERT_EQ(h, 96);
  EXPECT_GT(lit[0], 96u * 96u / 20);
  EXPECT_GT(lit[1], 96u * 96u / 20);
  EXPECT_GT(differing, 96u * 96u / 50);
  // Esc typed into the preview, which has the focus now, ends the program.
  ASSERT_TRUE(run.WaitFor([&] { return xwindows::SendEscape("Vell headset preview", run.Pid()); }, 10s));
  ASSERT_TRUE(run.WaitForExit(60s)) << run.Output();
  EXPECT_EQ(run.ExitCode(), 0);
}

// The runtime's user quits after N frames, long before the show's end: the
// program submits those N frames and no more, whichever runtime it talks to.
TEST_P(Programs, TheRuntimeQuittingEndsTheRunAfterItsFramesWithExitZero) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD_EYE"] = "32x32";
  environment_["VELL_HMD_STATS"] = "1";
  for (const char* frames : {"1", "2", "3", "10"}) {
    SCOPED_TRACE(std::string("VELL_HMD_EXIT_AFTER=") + frames);
    environment_["VELL_HMD_EXIT_AFTER"] = frames;
    programs::ProgramRun run(GetParam().path, environment_, OutputPath());
    ASSERT_TRUE(run.WaitForExit(120s)) << run.Output();
    const std::string output = run.Output();
    EXPECT_EQ(run.ExitCode(), 0) << output;
    EXPECT_EQ(ReadStats(output).frames, std::stol(frames)) << output;
  }
}

TEST_P(Programs, AbsentRuntimeIsReportedAndNoMusicStarts) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD"] = "absent";
  RunToStartUpError("Vell error: Error creating VR!");
  EXPECT_FALSE(FrameWritten(0));
}

TEST_P(Programs, WithoutAGpuTheDeviceErrorIsShownAndTheExitCodeIsOne) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  // No Vulkan driver to be found: the window opens, the device does not.
  environment_["VK_ICD_FILENAMES"] = "/nonexistent/icd.json";
  environment_["VK_DRIVER_FILES"] = "/nonexistent/icd.json";
  RunToStartUpError("Vell error: Error creating Vell window / D3D11 device!");
}

TEST_P(Programs, WithoutADisplayTheStartUpErrorIsPrintedAndTheExitCodeIsOne) {
  environment_["DISPLAY"] = nullptr;
  environment_["WAYLAND_DISPLAY"] = nullptr;
  RunToStartUpError("Vell error: Error creating Vell window / D3D11 device!", Box::kNone);
  EXPECT_NE(lastOutput_.find("no display; to run without one: bash scripts/run-demo.sh, or VELL_ERROR_BOX=0 "
                             "xvfb-run -a "),
            std::string::npos)
      << lastOutput_;
}

// On a display nobody watches, VELL_ERROR_BOX=0 leaves the start-up error on
// stderr alone: the program ends at once, with the same exit code.
TEST_P(Programs, WithTheErrorBoxOffTheStartUpErrorIsOnStderrOnly) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD"] = "absent";
  environment_["VELL_ERROR_BOX"] = "0";
  RunToStartUpError("Vell error: Error creating VR!", Box::kNone);
}

// One Ctrl-C or SIGTERM while the error box is up ends the program, and the
// box with it: the process SDL draws it from does not stay on the display.
TEST_P(Programs, OneStopSignalEndsTheErrorBoxWithTheProgram) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  environment_["VELL_HMD"] = "absent";
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    programs::ProgramRun run(GetParam().path, environment_, OutputPath());
    AwaitErrorBox(run);
    if (HasFatalFailure()) return;
    ASSERT_EQ(kill(run.Pid(), signal), 0);
    ASSERT_TRUE(run.WaitForExit(30s)) << "one signal did not end the program\n" << run.Output();
    EXPECT_EQ(run.ExitCode(), 1) << run.Output();
    EXPECT_NE(run.Output().find("Vell error: Error creating VR!"), std::string::npos) << run.Output();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (xwindows::Exists(kErrorBoxTitle) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(xwindows::Exists(kErrorBoxTitle)) << "the error box outlived the program";
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Programs, VELL_BOTH_PROGRAMS);
INSTANTIATE_TEST_SUITE_P(OpenXr, Programs, VELL_OPENXR_PROGRAM);

}  // namespace
}  // namespace programs_test

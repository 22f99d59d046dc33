// What the program tests share: the two programs, a fixture that gives each
// run its own folder, environment and captured output, and readers for the
// compositor's statistics and eye images.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "simhmd/Png.h"
#include "tests/programs/PrivateDisplay.h"
#include "tests/programs/ProgramRun.h"
#include "tests/programs/XWindows.h"

namespace programs_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMirrorTitle = "tarnvik - now on directx 11!";
constexpr const char* kErrorBoxTitle = "Vell error";

struct Program {
  const char* name;
  const char* path;
  // Frames an OpenXR runtime ends without pictures while the session starts
  // (it asks for none before the session is visible).
  long picturelessFrames = 0;
};

inline std::ostream& operator<<(std::ostream& out, const Program& p) { return out << p.name; }

struct FrameStats {
  long frames = -1;
  long bothEyes = -1;
};

inline FrameStats ReadStats(const std::string& output) {
  std::smatch m;
  FrameStats stats;
  if (std::regex_search(output, m, std::regex("hmd: (\\d+) frames submitted, (\\d+) with both eyes"))) {
    stats.frames = std::stol(m[1]);
    stats.bothEyes = std::stol(m[2]);
  }
  return stats;
}

struct Image {
  std::vector<uint8_t> rgba;
  uint32_t width = 0, height = 0;
};

inline Image Load(const fs::path& path) {
  Image image;
  simhmd::ReadPng(path.string(), &image.rgba, &image.width, &image.height);
  return image;
}

class Programs : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '_');
    dir_ = fs::temp_directory_path() / ("vell_" + test + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "eyes");
    eyes_ = (dir_ / "eyes").string();
    audioFile_ = (dir_ / "audio.raw").string();
    environment_ = {
        {"VELL_HMD", nullptr},
        {"VELL_HMD_EYE", "64x64"},
        {"VELL_HMD_PREVIEW", "0"},
        {"VELL_HMD_DUMP", eyes_.c_str()},
        {"VELL_HMD_DUMP_EVERY", "1"},
        {"VELL_HMD_LOOK", nullptr},
        {"VELL_HMD_EXIT_AFTER", nullptr},
        {"VELL_HMD_XR_EXTENSIONS", nullptr},
        {"VELL_HMD_STRICT_SWAPCHAIN", nullptr},
        {"VELL_XR_EYE_SCALE", nullptr},
        {"VELL_MIRROR", nullptr},
        {"VELL_SHOW_FROM", nullptr},
        {"VELL_GPU_VALIDATION", "1"},
        // The disk driver writes what would be heard into a file, which only
        // exists once the music has started.
        {"SDL_AUDIODRIVER", "disk"},
        {"SDL_DISKAUDIOFILE", audioFile_.c_str()},
        // demo_openxr reaches the simulated headset through the OpenXR loader.
        {"XR_RUNTIME_JSON", VELL_OPENXR_RUNTIME_JSON},
        {"XR_ENABLE_API_LAYERS", nullptr},
        {"VELL_ERROR_BOX", nullptr},
    };
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // The runs of a test get an X server of their own (see PrivateDisplay.h),
  // so no other test's windows cover theirs or take their focus.
  bool HaveDisplay() {
    std::string error;
    if (xwindows::UsePrivateDisplay(&error)) return true;
    if (!error.empty()) ADD_FAILURE() << error;
    return false;
  }
  // True once the music has started; notes when this was first seen, which
  // is never before it started.
  bool MusicStarted() {
    if (!musicSeen_ && fs::exists(audioFile_)) musicSeen_ = std::chrono::steady_clock::now();
    return musicSeen_.has_value();
  }
  // Seconds of music until the run ended, never more than it had: a loaded
  // machine's slow start-up does not count.
  double MusicSecondsRun(const programs::ProgramRun& run) const {
    return musicSeen_ ? run.SecondsFrom(*musicSeen_) : 0.0;
  }
  bool FrameWritten(int frame) const {
    char name[64];
    std::snprintf(name, sizeof name, "frame-%06d-right.png", frame);
    return fs::exists(dir_ / "eyes" / name);
  }
  // The first frame whose eye images were written, or -1: an OpenXR runtime
  // ends its first frames without pictures.
  int FirstFrameWritten() const {
    for (int frame = 0; frame <= GetParam().picturelessFrames; ++frame)
      if (FrameWritten(frame)) return frame;
    return -1;
  }
  std::string OutputPath() const { return (dir_ / "output.txt").string(); }

  // Runs until the compositor has written frame 3, then lets `stop` end it;
  // the run then ends cleanly with `exitCode`.
  void RunAndStop(bool (*stop)(const char*, int), int exitCode = 0) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
    programs::ProgramRun run(GetParam().path, environment_, OutputPath());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor(
        [&] {
          MusicStarted();
          return FrameWritten(3);
        },
        120s))
        << run.Output();
    ASSERT_TRUE(run.WaitFor([&] { return stop(kMirrorTitle, run.Pid()); }, 10s)) << "no mirror window";
    // Pending window events are worked off one per frame, and a loaded
    // machine draws a frame in seconds.
    ASSERT_TRUE(run.WaitForExit(60s)) << "still running after the request to quit\n" << run.Output();
    std::string output = run.Output();
    EXPECT_EQ(run.ExitCode(), exitCode) << output;
    // The music clock ends the show at 82 s, 2 s of ring after the start.
    EXPECT_LT(MusicSecondsRun(run), 82.0) << "ended by the music clock, not by the request";
    FrameStats stats = ReadStats(output);
    EXPECT_GE(stats.frames, 4) << output;
    // The frame in which the request was handled was still submitted whole.
    EXPECT_LE(stats.frames - stats.bothEyes, GetParam().picturelessFrames) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("at 90 Hz, \\d+\\.\\d frames per second, "))) << output;
    EXPECT_EQ(output.find("gpu validation:"), std::string::npos) << output;
    EXPECT_TRUE(MusicStarted()) << "the music never started";
  }

  // Waits until the start-up error box is on the display. A loaded machine
  // may take long to get as far as the box.
  void AwaitErrorBox(programs::ProgramRun& run) {
    // The box carries no process id; each test has a display of its own.
    ASSERT_TRUE(run.WaitFor([] { return xwindows::Exists(kErrorBoxTitle); }, 150s))
        << "no error box appeared (a display without X fonts cannot draw one; scripts/install-deps.sh installs "
           "them)\n"
        << run.Output();
  }

  // Runs into a start-up error: the message is on stderr, the exit code is 1
  // and no music was started. With `box` shown, the program waits in its
  // error box until it is dismissed as a person would (focus it, Return);
  // without, it ends by itself and no box ever appears.
  enum class Box { kShown, kNone };
  void RunToStartUpError(const char* message, Box box = Box::kShown) {
    programs::ProgramRun run(GetParam().path, environment_, OutputPath());
    if (box == Box::kShown) {
      AwaitErrorBox(run);
      if (HasFatalFailure()) return;
      // A key typed before the box listens is lost, for a person too, who
      // then presses it again.
      ASSERT_TRUE(run.WaitFor(
          [&] {
            xwindows::PressReturn(kErrorBoxTitle);
            return !xwindows::Exists(kErrorBoxTitle);
          },
          30s))
          << "Return did not dismiss the error box\n"
          << run.Output();
      ASSERT_TRUE(run.WaitForExit(30s)) << "still running after the error box was dismissed\n" << run.Output();
    } else {
      bool boxSeen = false;
      run.WaitFor(
          [&] {
            boxSeen = boxSeen || xwindows::Exists(kErrorBoxTitle);
            return false;
          },
          60s);
      ASSERT_TRUE(run.WaitForExit(1s)) << "still running without an error box\n" << run.Output();
      EXPECT_FALSE(boxSeen) << "an error box appeared";
    }
    EXPECT_EQ(run.ExitCode(), 1);
    lastOutput_ = run.Output();
    EXPECT_NE(lastOutput_.find(message), std::string::npos) << lastOutput_;
    EXPECT_FALSE(fs::exists(audioFile_)) << "music started after a start-up error";
  }

  fs::path dir_;
  std::string eyes_, audioFile_;
  std::map<std::string, const char*> environment_;
  std::optional<std::chrono::steady_clock::time_point> musicSeen_;
  std::string lastOutput_;  // what the last RunToStartUpError run said
};

#define VELL_BOTH_PROGRAMS                                                    \
  ::testing::Values(programs_test::Program{"demo_ovr", DEMO_OVR_PATH},        \
                    programs_test::Program{"demo_openvr", DEMO_OPENVR_PATH}), \
      [](const ::testing::TestParamInfo<programs_test::Program>& info) { return std::string(info.param.name); }

#define VELL_OPENXR_PROGRAM                                                      \
  ::testing::Values(programs_test::Program{"demo_openxr", DEMO_OPENXR_PATH, 1}), \
      [](const ::testing::TestParamInfo<programs_test::Program>& info) { return std::string(info.param.name); }

}  // namespace programs_test

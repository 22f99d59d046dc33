// demo_openxr through the Khronos loader on the simulated OpenXR runtime:
// the session's end, whoever ends it, ends the show cleanly with the core
// validation layer silent, and a runtime that is missing or does not load is
// reported as the other programs report a missing headset.
#include <fstream>

#include "tests/programs/ProgramsFixture.h"

namespace programs_test {
namespace {

class OpenXrProgram : public Programs {
 protected:
  // The core validation layer writes what it finds into a file; an empty
  // file is silence.
  void WatchWithCoreValidation() {
    validationFile_ = (dir_ / "core-validation.txt").string();
    std::ofstream(validationFile_).flush();
    environment_["XR_ENABLE_API_LAYERS"] = "XR_APILAYER_LUNARG_core_validation";
    environment_["XR_CORE_VALIDATION_EXPORT_TYPE"] = "text";
    environment_["XR_CORE_VALIDATION_FILE_NAME"] = validationFile_.c_str();
  }
  std::string ValidationMessages() const {
    std::ifstream in(validationFile_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string validationFile_;
};

struct SessionEnding {
  const char* name;
  const char* exitAfter;  // VELL_HMD_EXIT_AFTER, or null: Esc asks for the end
};

TEST_P(OpenXrProgram, WhoeverEndsTheSessionTheShowEndsCleanlyWithValidationSilent) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  const SessionEnding endings[] = {{"the runtime", "6"}, {"Esc", nullptr}};
  for (const SessionEnding& ending : endings) {
    SCOPED_TRACE(ending.name);
    WatchWithCoreValidation();
    environment_["VELL_HMD_EXIT_AFTER"] = ending.exitAfter;
    programs::ProgramRun run(GetParam().path, environment_, OutputPath());
    ASSERT_TRUE(run.WaitFor([&] { return FrameWritten(3); }, 120s)) << run.Output();
    if (!ending.exitAfter) {
      ASSERT_TRUE(run.WaitFor([&] { return xwindows::SendEscape(kMirrorTitle, run.Pid()); }, 10s));
    }
    ASSERT_TRUE(run.WaitForExit(60s)) << "still running after the session ended\n" << run.Output();
    const std::string output = run.Output();
    EXPECT_EQ(run.ExitCode(), 0) << output;
    EXPECT_LT(run.SecondsRun(), 60.0) << "ended by the music clock, not with the session";
    EXPECT_NE(output.find("openxr: runtime \"Vell simulated headset\" version "), std::string::npos) << output;
    const FrameStats stats = ReadStats(output);
    if (ending.exitAfter) {
      EXPECT_EQ(stats.frames, 6) << output;
    }
    EXPECT_GE(stats.bothEyes, 3) << output;
    EXPECT_EQ(output.find("gpu validation:"), std::string::npos) << output;
    EXPECT_EQ(ValidationMessages(), "");
    fs::remove_all(dir_ / "eyes");
    fs::create_directories(dir_ / "eyes");
  }
}

TEST_P(OpenXrProgram, ARuntimeThatIsMissingOrDoesNotLoadIsReported) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  // A manifest naming a library that is not there.
  const std::string broken = (dir_ / "broken-runtime.json").string();
  std::ofstream(broken) << R"({"file_format_version": "1.0.0", "runtime": {"library_path": "./missing.so"}})";
  const std::string missing = (dir_ / "no-such-runtime.json").string();
  for (const std::string* manifest : {&missing, &broken}) {
    SCOPED_TRACE(*manifest);
    environment_["XR_RUNTIME_JSON"] = manifest->c_str();
    RunToStartUpError("Vell error: Error creating VR!");
    EXPECT_FALSE(FrameWritten(0));
    // The result by name, where the loader looked, and a way to try the
    // simulated headset.
    for (const std::string& line :
         {std::string("openxr: finding an OpenXR runtime failed: XR_ERROR_RUNTIME_UNAVAILABLE\n"),
          "openxr: the OpenXR loader looks for the active runtime in XR_RUNTIME_JSON (now " + *manifest +
              "), then in openxr/1/active_runtime.json under ",
          std::string("openxr: to try the simulated headset, set XR_RUNTIME_JSON=") + VELL_OPENXR_RUNTIME_JSON + "\n"})
      EXPECT_NE(lastOutput_.find(line), std::string::npos) << line << "\nin:\n" << lastOutput_;
  }
}

// VELL_XR_EYE_SCALE scales the size the runtime recommends; a scale outside
// 0.25 to 2 is refused in one line and the recommended size is used.
TEST_P(OpenXrProgram, TheEyeScaleSettingScalesTheRecommendedSize) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  const struct {
    const char* scale;
    const char* size;
    const char* refusal;  // null: none
  } cases[] = {
      {"0.5", "32x24", nullptr},
      {"3", "64x48",
       "ignoring VELL_XR_EYE_SCALE=3: expected a scale of the runtime's recommended eye size, 0.25 to 2; "
       "using 1, the recommended size\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    environment_["VELL_HMD_EYE"] = "64x48";
    environment_["VELL_HMD_EXIT_AFTER"] = "4";
    environment_["VELL_XR_EYE_SCALE"] = c.scale;
    programs::ProgramRun run(GetParam().path, environment_, OutputPath());
    ASSERT_TRUE(run.WaitForExit(120s)) << run.Output();
    const std::string output = run.Output();
    EXPECT_EQ(run.ExitCode(), 0) << output;
    // The headset shows the images it was given, at their size.
    const Image dumped = Load(dir_ / "eyes" / "frame-000003-left.png");
    EXPECT_EQ(std::to_string(dumped.width) + "x" + std::to_string(dumped.height), c.size);
    if (c.refusal) {
      EXPECT_NE(output.find(c.refusal), std::string::npos) << output;
    } else {
      EXPECT_EQ(output.find("ignoring VELL_XR_EYE_SCALE"), std::string::npos) << output;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OpenXr, OpenXrProgram, VELL_OPENXR_PROGRAM);

}  // namespace
}  // namespace programs_test

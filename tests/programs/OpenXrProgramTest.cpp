// demo_openxr through the Khronos loader on the simulated OpenXR runtime:
// the session's end, whoever ends it, ends the show cleanly with the core
// validation layer silent, and a runtime that is missing or does not load is
// reported as the other programs report a missing headset.
#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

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
    // The core validation layer of this loader does not know the format
    // list's structure in a swapchain's create info (see the test below), so
    // the runtime offers depth alone here.
    environment_["VELL_HMD_XR_EXTENSIONS"] = "depth";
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
    // Every frame with both eyes carried their depth, and nothing was drawn
    // for a frame the runtime did not want.
    EXPECT_NE(output.find(std::to_string(stats.bothEyes) + " with both eyes, " + std::to_string(stats.bothEyes) +
                          " with depth"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("gpu: draws skipped"), std::string::npos) << output;
    EXPECT_EQ(output.find("gpu validation:"), std::string::npos) << output;
    EXPECT_EQ(ValidationMessages(), "");
    fs::remove_all(dir_ / "eyes");
    fs::create_directories(dir_ / "eyes");
  }
}

// The eye images are never viewed in a format their image was not made for,
// whether the runtime makes every image mutable or only those whose view
// formats are named, and whether it offers the format list or not: the GPU
// validation layer stays silent. The core validation layer of this loader
// refuses the format list's structure in a swapchain's create info (its
// registry does not list it there); the program then draws the eyes apart
// and copies them, and the show goes on.
TEST_P(OpenXrProgram, EyeImagesAreDrawnAsTheRuntimeMadeThemOnEveryRuntime) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  const struct {
    const char* name;
    const char* extensions;
    bool coreValidation;
    const char* note;  // what the program says of its eye images, or null
  } runtimes[] = {
      {"strict, format list", "format-list,depth", false, nullptr},
      {"strict, no format list", "depth", false, nullptr},
      {"strict, format list, core validation", "format-list,depth", true,
       "openxr: swapchains with named view formats were refused; the eye images are drawn apart and copied"},
  };
  // The clock stands at the start for the first seconds of a late start, so
  // every way draws the same picture and must store the same bytes.
  environment_["VELL_SHOW_FROM"] = "40";
  std::vector<Image> firstWay;
  for (const auto& r : runtimes) {
    SCOPED_TRACE(r.name);
    if (r.coreValidation) WatchWithCoreValidation();
    environment_["VELL_HMD_STRICT_SWAPCHAIN"] = "1";
    environment_["VELL_HMD_XR_EXTENSIONS"] = r.extensions;
    environment_["VELL_HMD_EXIT_AFTER"] = "4";
    fs::remove_all(dir_ / "eyes");
    fs::create_directories(dir_ / "eyes");
    programs::ProgramRun run(GetParam().path, environment_, OutputPath());
    ASSERT_TRUE(run.WaitForExit(120s)) << run.Output();
    const std::string output = run.Output();
    EXPECT_EQ(run.ExitCode(), 0) << output;
    EXPECT_EQ(ReadStats(output).bothEyes, 3) << output;
    EXPECT_EQ(output.find("gpu validation:"), std::string::npos) << output;
    if (r.note) {
      EXPECT_NE(output.find(r.note), std::string::npos) << output;
      const std::string messages = ValidationMessages();
      for (const char* refusal :
           {"VUID-XrSwapchainCreateInfo-next-next", "VUID-xrCreateSwapchain-createInfo-parameter"})
        EXPECT_NE(messages.find(refusal), std::string::npos) << messages;
      EXPECT_EQ(messages.find("xrEndFrame"), std::string::npos) << messages;
    } else {
      EXPECT_EQ(output.find("openxr: swapchains with named"), std::string::npos) << output;
    }
    environment_["XR_ENABLE_API_LAYERS"] = nullptr;
    std::vector<Image> shown;
    for (const char* name : {"frame-000001-left.png", "frame-000001-right.png"}) {
      shown.push_back(Load(dir_ / "eyes" / name));
      ASSERT_EQ(shown.back().width, 64u) << name;
    }
    if (firstWay.empty()) firstWay = shown;
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_TRUE(shown[i].rgba == firstWay[i].rgba) << "eye " << i;
  }
}

// The mean colour of a rectangle of RGB rows (or RGBA with `channels` 4).
struct Mean {
  double rgb[3] = {0, 0, 0};
  size_t lit = 0;  // pixels not black
};
Mean MeanOf(const std::vector<uint8_t>& pixels, int width, int channels, int left, int top, int right, int bottom) {
  Mean mean;
  double sum[3] = {0, 0, 0};
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint8_t* p = &pixels[(size_t(y) * width + x) * channels];
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
      mean.lit += p[0] + p[1] + p[2] > 0;
    }
  const double n = std::max(1, (right - left) * (bottom - top));
  for (int c = 0; c < 3; ++c) mean.rgb[c] = sum[c] / n;
  return mean;
}

// The mirror window shows the show to onlookers: the left eye scaled to the
// window with its shape kept and black beside it, both eyes side by side, or
// black, as VELL_MIRROR says.
TEST_P(OpenXrProgram, TheMirrorShowsTheEyesAsTheSettingSays) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (install Xvfb)";
  // A tall eye: 64x96 fills the 640x360 window's height, 240 wide, centred in
  // the window or in its half.
  environment_["VELL_HMD_EYE"] = "64x96";
  // The clock stands at 40 s for the first seconds: the picture holds still.
  environment_["VELL_SHOW_FROM"] = "40";
  // The eye images are the runtime's own (sRGB) or, without the format
  // list, ours (UNORM) copied into them: the mirror shows the same bytes.
  const struct {
    const char* setting;  // null: unset
    const char* extensions;
    std::vector<std::array<int, 3>> shown;  // eye, left, right of its picture; the rest is black
  } cases[] = {
      {nullptr, "format-list", {{0, 200, 440}}},
      {"left", "none", {{0, 200, 440}}},
      {"both", "format-list", {{0, 40, 280}, {1, 360, 600}}},
      {"black", "format-list", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "unset") + ", " + c.extensions);
    environment_["VELL_MIRROR"] = c.setting;
    environment_["VELL_HMD_XR_EXTENSIONS"] = c.extensions;
    fs::remove_all(dir_ / "eyes");
    fs::create_directories(dir_ / "eyes");
    programs::ProgramRun run(GetParam().path, environment_, OutputPath());
    ASSERT_TRUE(run.WaitFor([&] { return FrameWritten(2); }, 120s)) << run.Output();
    const Image eyes[2] = {Load(dir_ / "eyes" / "frame-000001-left.png"),
                           Load(dir_ / "eyes" / "frame-000001-right.png")};
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    // Shown once the window is mapped and has presented a frame since.
    bool pictured = run.WaitFor(
        [&] {
          if (!xwindows::Capture(kMirrorTitle, run.Pid(), &rgb, &w, &h) || w != 640 || h != 360) return false;
          return c.shown.empty() || MeanOf(rgb, w, 3, c.shown[0][1], 0, c.shown[0][2], h).lit > 0;
        },
        60s);
    EXPECT_TRUE(pictured) << run.Output();
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 360);
    int blackFrom = 0;
    for (const auto& [eye, left, right] : c.shown) {
      EXPECT_EQ(MeanOf(rgb, w, 3, blackFrom, 0, left, h).lit, 0u) << "beside eye " << eye;
      const Mean mirrored = MeanOf(rgb, w, 3, left, 0, right, h);
      const Mean picture =
          MeanOf(eyes[eye].rgba, int(eyes[eye].width), 4, 0, 0, int(eyes[eye].width), int(eyes[eye].height));
      EXPECT_GT(mirrored.lit, size_t(right - left) * h / 2) << "eye " << eye;
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(mirrored.rgb[ch], picture.rgb[ch], 6.0) << "eye " << eye << " channel " << ch;
      blackFrom = right;
    }
    EXPECT_EQ(MeanOf(rgb, w, 3, blackFrom, 0, w, h).lit, 0u) << "after the last eye";
    ASSERT_TRUE(run.WaitFor([&] { return xwindows::SendEscape(kMirrorTitle, run.Pid()); }, 10s));
    ASSERT_TRUE(run.WaitForExit(60s)) << run.Output();
    EXPECT_EQ(run.ExitCode(), 0) << run.Output();
    EXPECT_EQ(run.Output().find("gpu validation:"), std::string::npos) << run.Output();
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

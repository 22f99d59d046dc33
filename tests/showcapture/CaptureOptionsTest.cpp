// Command-line reading, the frame clock, output checks and the ffmpeg command
// lines: everything of the capture that needs no GPU.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/showcapture/CaptureEye.h"
#include "tools/showcapture/CaptureOptions.h"
#include "platform/os/ChildProcess.h"
#include "tools/showcapture/FfmpegCommand.h"
#include "tools/showcapture/FrameWorkers.h"
#include "tools/showcapture/OutputPaths.h"

using namespace showcapture;

namespace {

// The parser expects argv as main gets it, so a program name goes in front as argv[0]. The vector
// is taken by value, which lets the insertion leave the caller's list alone. Options and error
// belong to the caller, and several tests pass the same pair in again.
ParseResult Parse(std::vector<const char*> args, CaptureOptions& options, std::string& error) {
  args.insert(args.begin(), "showcapture");
  return ParseCaptureOptions(int(args.size()), args.data(), options, error);
}

// Returns an empty string on failure, which the caller has to check. mkdtemp writes the chosen
// name over the six X's, so the template must be a writable array and not a pointer to a literal.
std::string TempFolder() {
  char name[] = "/tmp/showcapture-test-XXXXXX";
  const char* made = mkdtemp(name);
  return made ? made : "";
}

}  // namespace

TEST(CaptureOptions, AFullCommandLineIsReadIntoItsSettings) {
  CaptureOptions o;
  std::string error;
  ASSERT_EQ(Parse({"--view", "both", "--size", "336x200", "--program", "openvr", "--head", "1,-2.5,0.25,30,-10",
                   "--from", "10", "--to", "12.5", "--fps", "24", "--jobs", "3", "-o", "my show.mkv"},
                  o, error),
            ParseResult::Run)
      << error;
  EXPECT_EQ(o.view, View::Both);
  EXPECT_EQ(o.width, 336u);
  EXPECT_EQ(o.height, 200u);
  EXPECT_EQ(o.program, Program::OpenVr);
  EXPECT_FLOAT_EQ(o.head.y, -2.5f);
  EXPECT_FLOAT_EQ(o.head.yawDegrees, 30.0f);
  EXPECT_FLOAT_EQ(o.head.pitchDegrees, -10.0f);
  EXPECT_EQ(o.output, "my show.mkv");
  // With no single time set, the output is a video over the range from --from to --to.
  EXPECT_FALSE(o.time.has_value());
  EXPECT_EQ(o.jobs, 3);
  // 2.5 s at 24 fps: 60 frames, the last one 1/24 s before the end.
  EXPECT_EQ(FrameCount(o), 60u);
  EXPECT_DOUBLE_EQ(FrameTime(o, 0), 10.0);
  EXPECT_NEAR(FrameTime(o, 59), 12.5 - 1.0 / 24.0, 1e-12);

  // The same options object is parsed into again on purpose: view and program must fall back to
  // Flat and Ovr although the line before set Both and OpenVr. The capital extension also shows
  // that case does not matter when a picture is recognised.
  ASSERT_EQ(Parse({"--time", "60", "-o", "f.PNG"}, o, error), ParseResult::Run) << error;
  EXPECT_EQ(*o.time, 60.0);
  EXPECT_EQ(o.view, View::Flat);
  EXPECT_EQ(o.width, 960u);
  EXPECT_EQ(o.height, 540u);
  EXPECT_EQ(o.program, Program::Ovr);

  // The whole show by default: 82 s at 60 fps, and the last frame is drawn
  // before the programs' end at 82 s.
  ASSERT_EQ(Parse({"-o", "show.mp4"}, o, error), ParseResult::Run) << error;
  // 82 * 60 = 4920 frames, numbered 0 to 4919, so the last one is drawn at 4919 / 60 = 81.983 s.
  EXPECT_EQ(FrameCount(o), 4920u);
  EXPECT_LT(FrameTime(o, FrameCount(o) - 1), 82.0);
  // Help takes precedence even when the rest of the line would be a valid capture.
  EXPECT_EQ(Parse({"-o", "x.mp4", "--help"}, o, error), ParseResult::Help);
}

TEST(CaptureOptions, BadArgumentsAreRefusedWithTheOptionNamed) {
  struct Case {
    std::vector<const char*> args;
    // A piece of the message that must appear somewhere in it: the option's name, or the advice
    // the user should get.
    const char* mentions;
  };
  // Several rows sit just outside a limit, such as 240.001 where 240 is accepted. 1e999 overflows
  // a double, while 1e308 fits a double but not a float. For two eyes, 3840x1080 would make each
  // half 1920x1080; the suggested 1814x1080 and 3840x2286 both give halves with a width of about
  // 0.84 of the height.
  const Case cases[] = {
      {{"--time", "15"}, "no output"},
      {{"-o"}, "-o needs a value"},
      {{"-o", "f.png", "--time", "82"}, "--time"},
      {{"-o", "f.png", "--time", "-1"}, "--time"},
      {{"-o", "f.png", "--time", "1e999"}, "--time"},
      {{"-o", "f.png", "--time", "3s"}, "--time"},
      {{"-o", "v.mp4", "--from", "20", "--to", "10"}, "--from"},
      {{"-o", "v.mp4", "--to", "83"}, "--to"},
      {{"-o", "f.png", "--time", "3", "--to", "10"}, "--time"},
      {{"-o", "v.mp4", "--fps", "0"}, "--fps"},
      {{"-o", "v.mp4", "--fps", "0.5"}, "--fps"},
      {{"-o", "v.mp4", "--fps", "240.001"}, "--fps"},
      {{"-o", "v.mp4", "--fps", "30000/0"}, "--fps"},
      {{"-o", "v.mp4", "--fps", "1/2"}, "--fps"},
      {{"-o", "v.mp4", "--fps", "29.97.1"}, "--fps"},
      {{"-o", "v.mp4", "--fps", "30."}, "--fps"},
      {{"-o", "v.mp4", "--fps", "1e2"}, "--fps"},
      {{"-o", "v.mp4", "--view", "both", "--size", "3840x1080"}, "1814x1080 or 3840x2286"},
      {{"-o", "v.mp4", "--codec", "h266"}, "none of h264, h265, av1, vp9"},
      {{"-o", "v.mov", "--codec", "av1"}, ".mov cannot hold av1; it takes h264, h265"},
      {{"-o", "v.webm", "--codec", "h264"}, "takes av1, vp9"},
      {{"-o", "v.avi", "--codec", "h264"}, "needs a container showcapture knows"},
      {{"-o", "v.avi", "--crf", "20"}, "--crf needs a codec"},
      {{"-o", "v.mp4", "--crf", "52"}, "0 to 51 for h264"},
      {{"-o", "v.mkv", "--codec", "vp9", "--crf", "64"}, "0 to 63 for vp9"},
      {{"-o", "v.mp4", "--codec", "av1", "--preset", "fast"}, "--preset: 'fast' is none of av1's"},
      {{"-o", "v.webm", "--preset", "medium"}, "none of vp9's"},
      {{"-o", "v.mp4", "--audio-rate", "22050"}, "--audio-rate"},
      {{"-o", "v.mp4", "--view", "vr180", "--size", "1000x600"}, "a width twice the height"},
      {{"-o", "v.mp4", "--view", "vr180", "--fov", "100"}, "--fov"},
      {{"-o", "v.mkv", "--codec", "av1", "--size", "640x48"}, "at least 64 pixels"},
      {{"-o", "v.mkv", "--format", "nut"}, "standard output"},
      {{"-o", "-", "--format", "avi"}, "none of mkv, nut"},
      {{"-o", "f.png", "--time", "3", "--codec", "h264"}, "--codec"},
      {{"-o", "f.png", "--time", "3", "--10bit"}, "--10bit"},
      {{"-o", "v.mp4", "--view", "centre"}, "--view"},
      {{"-o", "v.mp4", "--size", "960"}, "--size"},
      {{"-o", "v.mp4", "--size", "4x4"}, "--size"},
      {{"-o", "v.mp4", "--size", "99999x10"}, "--size"},
      {{"-o", "v.mp4", "--view", "both", "--size", "161x90"}, "even width"},
      {{"-o", "v.mp4", "--head", "1,2,3"}, "--head"},
      {{"-o", "v.mp4", "--head", "1,2,3,4,x"}, "--head"},
      {{"-o", "v.mp4", "--head", "1e308,0,0,0,0"}, "--head"},
      {{"-o", "v.mp4", "--head", "0,0,0,1e308,0"}, "--head"},
      {{"-o", "v.mp4", "--head", "0,0,0,0,1e308"}, "--head"},
      {{"-o", "v.mp4", "--head", "0,0,0,0,91"}, "--head"},
      {{"-o", "v.mp4", "--head", "0,0,0,-361,0"}, "--head"},
      {{"-o", "f.png", "--time", "3", "--fps", "30"}, "--fps"},
      {{"-o", "f.png", "--time", "3", "--jobs", "2"}, "--jobs"},
      {{"-o", "f.png", "--time", "3", "--ffmpeg", "ffmpeg"}, "--ffmpeg"},
      {{"-o", "v.mp4", "--view", "left", "--fov", "60"}, "--fov"},
      {{"-o", "v.mp4", "--fov", "60", "--view", "both"}, "--fov"},
      {{"-o", "v.mp4", "--program", "steam"}, "--program"},
      {{"-o", "v.mp4", "--jobs", "0"}, "--jobs"},
      {{"-o", "v.mp4", "--fov", "180"}, "--fov"},
      {{"-o", "v.mp4", "--frobnicate"}, "unknown option --frobnicate"},
      {{"-o", "v.mp4", "extra"}, "unexpected argument"},
      {{"-o", "f.mp4", "--time", "3"}, "PNG"},
      {{"-o", "f.png"}, "video"},
  };
  for (const Case& c : cases) {
    // Options and error are new for each row, so a message left from an earlier row cannot satisfy
    // the search below.
    CaptureOptions o;
    std::string error;
    std::string line;
    // The joined arguments serve only as the failure label, since a row has no name of its own.
    for (const char* a : c.args) line += std::string(a) + " ";
    EXPECT_EQ(Parse(c.args, o, error), ParseResult::Error) << line;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << line << "-> " << error;
  }
}

TEST(CaptureOptions, FractionalRatesKeepEveryFrameOnAMultipleOfItsDuration) {
  struct Case {
    const char* fps;
    // A rate is held as a whole number of frames in a whole number of seconds, which keeps rates
    // like 30000/1001 exact.
    uint32_t frames, seconds;
  };
  // Decimals become fractions in lowest terms: 59.94 is 5994/100, reduced to 2997/50, and 24.000
  // ends as 24/1. 2/2 reduces to 1/1, the lowest rate in this table.
  const Case cases[] = {{"60", 60, 1},       {"30000/1001", 30000, 1001},
                        {"59.94", 2997, 50}, {"24.000", 24, 1},
                        {"240", 240, 1},     {"2/2", 1, 1}};
  for (const Case& c : cases) {
    CaptureOptions o;
    std::string error;
    ASSERT_EQ(Parse({"--fps", c.fps, "--from", "1", "-o", "v.mp4"}, o, error), ParseResult::Run) << c.fps << error;
    EXPECT_EQ(o.fps.frames, c.frames) << c.fps;
    EXPECT_EQ(o.fps.seconds, c.seconds) << c.fps;
  }
  CaptureOptions o;
  std::string error;
  ASSERT_EQ(Parse({"--fps", "30000/1001", "-o", "v.mp4"}, o, error), ParseResult::Run) << error;
  EXPECT_EQ(o.fps.Text(), "30000/1001");
  // 82 s hold 2457.54 frame durations: 2458 frames, the last one inside.
  EXPECT_EQ(FrameCount(o), 2458u);
  // Compared for exact equality: the time must come from whole numbers and a single division, not
  // from adding up a rounded frame duration, which would drift. Frame 2457 falls at 2457 * 1001 /
  // 30000 = 81.98 s, still inside the show.
  for (uint32_t k : {1u, 1000u, 2457u}) EXPECT_EQ(FrameTime(o, k), double(k * 1001) / 30000.0) << k;
}

TEST(CaptureOptions, EncoderChoicesAreReadForTheContainerTheOutputNames) {
  CaptureOptions o;
  std::string error;
  ASSERT_EQ(
      Parse({"--codec", "vp9", "--crf", "40", "--preset", "2", "--10bit", "--audio-rate", "48000", "-o", "show.WebM"},
            o, error),
      ParseResult::Run)
      << error;
  EXPECT_EQ(o.encoder.codec, Codec::Vp9);
  EXPECT_EQ(o.encoder.crf, 40);
  EXPECT_EQ(o.encoder.preset, "2");
  EXPECT_TRUE(o.encoder.tenBit);
  EXPECT_EQ(o.encoder.audioRate, 48000);
  // Chosen() reports whether the user picked an encoder setting; the plain command line parsed
  // next must bring it back to false, so nothing may linger from this one.
  EXPECT_TRUE(o.encoder.Chosen());
  // The defaults: nothing chosen, the container's codec; a stream on
  // standard output is Matroska unless NUT is asked for.
  ASSERT_EQ(Parse({"-o", "show.mp4"}, o, error), ParseResult::Run) << error;
  EXPECT_FALSE(o.encoder.Chosen());
  EXPECT_EQ(o.encoder.audioRate, 44100);
  EXPECT_EQ(ContainerFor("show.mp4", o.encoder.streamFormat)->defaultCodec, Codec::H264);
  // 64x64 is the smallest square av1 takes here, next to the 640x48 that the refusal table rejects
  // for its height.
  ASSERT_EQ(Parse({"-o", "-", "--format", "nut", "--codec", "av1", "--preset", "13", "--size", "64x64"}, o, error),
            ParseResult::Run)
      << error;
  // The name "-" has no extension to go by, so the stream format decides the container.
  EXPECT_EQ(ContainerFor("-", o.encoder.streamFormat)->muxer, "nut");
  ASSERT_EQ(Parse({"-o", "-", "--view", "both"}, o, error), ParseResult::Run) << error;
  EXPECT_EQ(ContainerFor("-", o.encoder.streamFormat)->muxer, "matroska");
  // A picture on standard output is still a picture.
  ASSERT_EQ(Parse({"-o", "-", "--time", "3"}, o, error), ParseResult::Run) << error;
  // A hidden file's name is no extension; an unknown container is ffmpeg's.
  EXPECT_EQ(ContainerFor("out/.mkv", o.encoder.streamFormat), nullptr);
  EXPECT_EQ(ContainerFor("show.avi", o.encoder.streamFormat), nullptr);
  ASSERT_EQ(Parse({"-o", "v.mp4", "--view", "vr180"}, o, error), ParseResult::Run) << error;
  // The vr180 default keeps the width twice the height, the same rule that refuses 1000x600.
  EXPECT_EQ(o.width, 4096u);
  EXPECT_EQ(o.height, 2048u);
  // Each half of the default and of sizes near the eye's shape holds an eye.
  for (const char* size : {"672x400", "1814x1080", "60x36", "2688x1600"})
    EXPECT_EQ(Parse({"-o", "v.mp4", "--view", "both", "--size", size}, o, error), ParseResult::Run) << size << error;
}

TEST(CaptureOptions, TheLimitsOfEveryValueAreInTheHelp) {
  // The two command lines below take opposite ends of the ranges: fov 170 and 1, yaw -360 and 360,
  // pitch 90 and -90.
  CaptureOptions o;
  std::string error;
  // The extremes themselves are taken.
  ASSERT_EQ(Parse({"-o", "v.mp4", "--size", "8x8192", "--fov", "170", "--head", "-1000,1000,0,-360,90"}, o, error),
            ParseResult::Run)
      << error;
  EXPECT_FLOAT_EQ(o.head.pitchDegrees, 90.0f);
  ASSERT_EQ(Parse({"-o", "v.mp4", "--fov", "1", "--view", "flat", "--head", "0,0,0,360,-90"}, o, error),
            ParseResult::Run)
      << error;
  // The limits are looked up as literal text in the help, so changing a range or its wording there
  // means changing this list too.
  const std::string help = platform::cli::HelpText(Tool());
  for (const char* limit : {"each side 8 to 8192", "1 to 170", "+-1000", "-360 to 360", "-90 to 90"})
    EXPECT_NE(help.find(limit), std::string::npos) << limit;
}

TEST(CaptureOptions, OutputsThatCannotBeWrittenAreFoundBeforeRendering) {
  const std::string folder = TempFolder();
  ASSERT_FALSE(folder.empty());
  std::string error;
  // A file that does not exist yet is fine as long as its folder does.
  EXPECT_TRUE(CheckWritable(folder + "/new.png", error)) << error;
  EXPECT_FALSE(CheckWritable(folder + "/missing/new.png", error));
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  // An existing folder is refused as an output, with a message that says so.
  EXPECT_FALSE(CheckWritable(folder, error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  if (geteuid() != 0) {  // root writes anywhere
    const std::string locked = folder + "/locked";
    // Mode 0555 has no write bit, so no file can be created inside. The folder stays empty, which
    // lets the clean-up at the end remove it, since that needs write access to the parent only.
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    EXPECT_FALSE(CheckWritable(locked + "/x.mp4", error));
  }

  // The temporary soundtrack lands beside the output and is a fresh file.
  const std::string a = MakeTemporaryAudioFile(folder + "/show.mp4", error);
  // A second request for the same output must give another name, so two captures never share a
  // soundtrack file.
  const std::string b = MakeTemporaryAudioFile(folder + "/show.mp4", error);
  ASSERT_FALSE(a.empty()) << error;
  EXPECT_NE(a, b);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(a.rfind(folder + "/", 0), 0u) << a;
  EXPECT_TRUE(MakeTemporaryAudioFile(folder + "/missing/show.mp4", error).empty());
  unlink(a.c_str());
  unlink(b.c_str());

  // Only an extension in the last path component is dropped: the dot in "my.dir" belongs to a
  // folder, and the leading dot of ".hidden" is part of the name.
  EXPECT_EQ(FallbackFolder("out/show.mp4"), "out/show-frames");
  EXPECT_EQ(FallbackFolder("my.dir/show"), "my.dir/show-frames");
  EXPECT_EQ(FallbackFolder(".hidden"), ".hidden-frames");
  std::string command = "rm -rf " + platform::os::QuoteForCommandLine(folder);
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(CaptureOptions, ThePrintedMuxCommandSurvivesAShellWithAwkwardNames) {
  // What a person pastes into a shell must reach ffmpeg as the same words.
  const std::string frames = "it's a \"show\"/frame-%06d.png";
  // Unquoted, a shell would expand the variable, run the backquoted word, swallow the backslash
  // and split at the spaces.
  const std::string audio = "$HOME `x` \\ sound.wav";
  const std::string output = "-final cut.mp4";
  VideoStream stream;
  stream.fps = FrameRate{30, 1};
  stream.audioPath = audio;
  stream.output = output;
  const std::string command = MuxCommand(frames, stream);
  ASSERT_EQ(command.rfind("ffmpeg ", 0), 0u);
  // The seven characters of "ffmpeg " are cut off and printf takes their place, so the shell does
  // its real word splitting and prints one argument per line without running ffmpeg.
  const std::string echo = "printf '%s\\n' " + command.substr(7);
  FILE* shell = popen(echo.c_str(), "r");
  ASSERT_NE(shell, nullptr);
  std::vector<std::string> words;
  // A word comes back as one entry only if it has no newline and fits this buffer; fgets would
  // hand over a longer one in pieces.
  char line[512];
  while (std::fgets(line, sizeof line, shell)) {
    std::string word = line;
    if (!word.empty() && word.back() == '\n') word.pop_back();
    words.push_back(word);
  }
  ASSERT_EQ(pclose(shell), 0);
  // Gives the word that follows the nth occurrence of a flag, counted from 0, or an empty string.
  // nth is lowered only where the flag matches: for ("-i", 1) the first -i takes it from 1 to 0
  // and the second one returns its neighbour.
  auto after = [&words](const std::string& flag, int nth) {
    for (size_t i = 0; i + 1 < words.size(); ++i)
      if (words[i] == flag && nth-- == 0) return words[i + 1];
    return std::string();
  };
  EXPECT_EQ(after("-i", 0), frames);
  EXPECT_EQ(after("-i", 1), audio);
  EXPECT_EQ(after("-framerate", 0), "30");
  // A leading dash would make the output name an option.
  EXPECT_EQ(words.back(), "./" + output);
}

TEST(CaptureEyes, HeadsetEyesSitAHalfEyeDistanceEitherSideOfTheHead) {
  const HeadPose rest;
  const CaptureEye left = HeadsetEye(0, rest), right = HeadsetEye(1, rest);
  EXPECT_LT(left.pose.position[0], 0.0f);
  EXPECT_FLOAT_EQ(left.pose.position[0], -right.pose.position[0]);
  // The eyes are 0.064 apart, so each is 0.032 from the head; the turned head below relies on that
  // number.
  EXPECT_NEAR(right.pose.position[0] - left.pose.position[0], 0.064f, 1e-6f);
  // The openvr shape: the same offset in the eye matrix, raised to standing
  // height, and the fields of view mirror each other.
  EXPECT_FLOAT_EQ(left.eyeToHead.m[3][0], left.pose.position[0]);
  EXPECT_FLOAT_EQ(left.eyeToHead.m[3][1], 1.85f);
  EXPECT_FLOAT_EQ(left.fov.leftTan, right.fov.rightTan);

  // A head turned 90 degrees to the left puts the right eye in front of the
  // head's position (-Z is forward), in both shapes.
  HeadPose turned;
  turned.x = 5.0f;
  turned.yawDegrees = 90.0f;
  // Turning 90 degrees left carries the right eye's offset from (0.032, 0, 0) to (0, 0, -0.032). x
  // therefore stays at the head's 5, and only z moves.
  const CaptureEye eye = HeadsetEye(1, turned);
  EXPECT_NEAR(eye.pose.position[0], 5.0f, 1e-5f);
  EXPECT_NEAR(eye.pose.position[2], -0.032f, 1e-5f);
  // The eye's origin goes through eyeToHead first and the head's matrix second; the result has to
  // agree with the pose form checked above.
  const geometry::Vector3 inWorld =
      geometry::TransformPoint(geometry::TransformPoint({0.0f, 0.0f, 0.0f}, eye.eyeToHead), eye.head);
  EXPECT_NEAR(inWorld.x, 5.0f, 1e-5f);
  EXPECT_NEAR(inWorld.z, -0.032f, 1e-5f);

  // The flat camera: no offsets, a symmetric field with the picture's aspect.
  const CaptureEye flat = FlatEye(rest, 90.0, 160, 90);
  EXPECT_FLOAT_EQ(flat.pose.position[0], 0.0f);
  EXPECT_NEAR(flat.fov.leftTan, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(flat.fov.leftTan, flat.fov.rightTan);
  EXPECT_NEAR(flat.fov.upTan, 90.0f / 160.0f, 1e-6f);
  EXPECT_FLOAT_EQ(flat.eyeToHead.m[3][1], 0.0f);
}

TEST(CaptureEyes, TheRuntimeProjectionMatchesTheProgramsOwn) {
  // The four tangents all differ, so swapping two sides would show up as a different matrix.
  const headset::EyeFov fov{1.3f, 1.2f, 1.15f, 1.0f};
  const geometry::Matrix4 a = RuntimeProjection(fov, 1.0f, 3000.0f);
  const geometry::Matrix4 b = scene::ProjectionFromFov(fov, 1.0f, 3000.0f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-6f) << r << "," << c;
}

// Renderers from the cores, bounded by half the memory; raster threads twice
// each renderer's share of the cores; frames in flight within what is left.
TEST(WorkerPlanning, RenderersFollowTheCoresWithinHalfTheMemory) {
  // The ull suffix matters: amounts such as 22 * GB do not fit in 32 bits.
  constexpr uint64_t GB = 1ull << 30;
  constexpr uint64_t k540p = 960 * 540, k1080p = 1920 * 1080;
  // A jobs value of 0 leaves the number of renderers to the planner, and 0 bytes available stands
  // for an unknown amount.
  struct Case {
    const char* machine;
    uint64_t pixels;
    int jobs, cores;
    uint64_t available;
    int renderers, rasterThreads, framesInFlight;
  } cases[] = {
      {"15 cores, plenty of memory", k540p, 0, 15, 22 * GB, 5, 6, 11},
      {"2 cores", k540p, 0, 2, 22 * GB, 1, 2, 3},
      {"one core", k540p, 0, 1, 22 * GB, 1, 1, 3},
      {"8 GB laptop at 1080p", k1080p, 0, 8, 6 * GB, 2, 8, 5},
      {"tight memory at 1080p", k1080p, 0, 32, 2 * GB, 1, 32, 3},
      {"memory unknown (4 GB assumed)", k1080p, 0, 32, 0, 2, 32, 5},
      {"jobs given", k540p, 7, 15, 22 * GB, 7, 4, 15},
      {"more jobs than memory holds", k540p, 32, 4, 12 * GB, 32, 1, 2},
  };
  // Worked through for the first row: 15 cores give 15 / 3 = 5 renderers, 2 * 15 / 5 = 6 raster
  // threads and 2 * 5 + 1 = 11 frames in flight. Raster threads stay between 1 and the core count,
  // as with 2 cores, where 4 becomes 2. A given job count is kept even when memory is short: 32
  // jobs stay 32, and the frames in flight drop to 2 instead of 65.
  for (const Case& c : cases) {
    const WorkerPlan plan = PlanWorkers(c.pixels, c.jobs, c.cores, c.available);
    EXPECT_EQ(plan.renderers, c.renderers) << c.machine;
    EXPECT_EQ(plan.rasterThreads, c.rasterThreads) << c.machine;
    EXPECT_EQ(plan.framesInFlight, c.framesInFlight) << c.machine;
  }
}

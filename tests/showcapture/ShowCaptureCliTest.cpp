// showcapture run as a user runs it: pictures, videos through ffmpeg (the
// real one and a stand-in that records what it was given), the fallback
// without ffmpeg, Ctrl-C, and the refusals.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simhmd/Png.h"
#include "tests/showcapture/ChildProcess.h"
#include "platform/os/ChildProcess.h"

using capturetest::ChildProcess;
using capturetest::RunProgram;

namespace {

const std::string kTool = SHOWCAPTURE_PATH;
const std::string kStandIn = FFMPEG_STAND_IN_PATH;

// What tests/showcapture/FfmpegStandIn.cpp wrote as the video.
struct StandInReport {
  long bytes = -1;
  long frames = -1;
  long audio = -1;
  std::vector<std::string> args;
};

// A file that cannot be opened reads as an empty string, so two missing files would compare equal.
// Check that a file is there before relying on equality.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

StandInReport ReadReport(const std::string& path) {
  StandInReport report;
  std::istringstream lines(ReadFile(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("bytes ", 0) == 0) report.bytes = std::stol(line.substr(6));
    if (line.rfind("frames ", 0) == 0) report.frames = std::stol(line.substr(7));
    if (line.rfind("audio ", 0) == 0) report.audio = std::stol(line.substr(6));
    if (line.rfind("arg ", 0) == 0) report.args.push_back(line.substr(4));
  }
  return report;
}

std::string Listing(const std::string& folder) {
  std::string listing;
  RunProgram({"ls", "-A", folder}, &listing);
  return listing;
}

void WriteScript(const std::string& path, const std::string& body) {
  {
    // The inner block closes the stream before the script is run. Until then its text may still
    // sit in the buffer, and Linux refuses to execute a file that is open for writing.
    std::ofstream script(path);
    script << "#!/bin/sh\n" << body;
  }
  // A failed ASSERT leaves this helper only; the calling test goes on with the failure recorded.
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

class ShowCaptureCli : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/showcapture-cli-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
  }
  void TearDown() override {
    const std::string command = "rm -rf " + platform::os::QuoteForCommandLine(folder_);
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  // Streams of a media file as "codec_type=video,nb_frames=5,..." lines.
  std::string Probe(const std::string& file) {
    std::string out;
    EXPECT_EQ(RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,nb_frames,width,height", "-of",
                          "compact=p=0:nk=1", file},
                         &out),
              0)
        << out;
    return out;
  }

  std::string folder_;
};

TEST_F(ShowCaptureCli, APictureIsTheSameBytesEveryRun) {
  const std::string a = folder_ + "/a.png", b = folder_ + "/b.png";
  std::string out;
  for (const std::string& file : {a, b}) {
    ASSERT_EQ(
        RunProgram({kTool, "--time", "60", "--size", "160x90", "--view", "left", "--program", "openvr", "-o", file},
                   &out),
        0)
        << out;
  }
  std::vector<uint8_t> rgba;
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(simhmd::ReadPng(a, &rgba, &width, &height));
  EXPECT_EQ(width, 160u);
  EXPECT_EQ(height, 90u);
  EXPECT_EQ(ReadFile(a), ReadFile(b));
}

TEST_F(ShowCaptureCli, MistakesEndWithAMessageBeforeAnythingIsRendered) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  ASSERT_EQ(mkdir((folder_ + "/dir.png").c_str(), 0755), 0);
  std::ofstream(folder_ + "/plain-file") << "#!/bin/sh\n";
  // An ffmpeg without the encoder asked for fails the trial encode.
  const std::string lacking = folder_ + "/ffmpeg-lacking";
  WriteScript(lacking, "echo \"Unknown encoder\" >&2\nexit 1\n");
  const Case cases[] = {
      {{"--ffmpeg", lacking, "--codec", "h265", "-o", folder_ + "/x.mp4"},
       1,
       "cannot encode h265 (its encoder libx265)"},
      {{"--ffmpeg", lacking, "--10bit", "-o", folder_ + "/x.mp4"}, 1, "in 10 bits"},
      {{"--ffmpeg", folder_ + "/no-ffmpeg", "-o", "-"}, 1, "not found"},
      {{"--view", "both", "--size", "64x36", "-o", folder_ + "/x.mp4"}, 2, "would stretch the eyes"},
      {{"--time", "abc", "-o", folder_ + "/x.png"}, 2, "showcapture: --time: 'abc'"},
      {{"--view", "top", "-o", folder_ + "/x.mp4"}, 2, "--view"},
      {{"--time", "3"}, 2, "no output"},
      {{"--time", "3", "-o", folder_ + "/no/such/folder/x.png"}, 1, "cannot write"},
      {{"--time", "3", "-o", folder_ + "/dir.png"}, 1, "it is a folder"},
      {{"--ffmpeg", folder_ + "/no-ffmpeg", "-o", folder_ + "/x.mp4"}, 1, "no-ffmpeg: it was not found"},
      {{"--ffmpeg", folder_ + "/plain-file", "-o", folder_ + "/x.mp4"}, 1, "plain-file: it is not executable"},
      {{"--ffmpeg", folder_, "-o", folder_ + "/x.mp4"}, 1, ": it is a folder"},
      // ffmpeg would name the temporary file the user never gave.
      {{"-o", folder_ + "/x"}, 2, "needs an extension that names its container, such as " + folder_ + "/x.mp4"},
      {{"--bank", folder_ + "/x.png", "--time", "3", "-o", folder_ + "/./x.png"}, 2, "is both an input and an output"},
      {{"--help"}, 0, "Usage: showcapture"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {kTool};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string out;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProgram(args, &out), c.code) << c.args[0] << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    // Refused at once: no scene was built and no song rendered.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.args[0];
  }
  EXPECT_FALSE(Exists(folder_ + "/x.mp4"));
}

TEST_F(ShowCaptureCli, AVideoHasEveryFrameAndTheSoundtrack) {
  if (!platform::os::ProgramExists("ffmpeg") || !platform::os::ProgramExists("ffprobe")) GTEST_SKIP() << "no ffmpeg";
  const std::string output = folder_ + "/it's a show.mp4";
  std::string out;
  ASSERT_EQ(RunProgram({kTool, "--from", "30", "--to", "30.25", "--fps", "20", "--size", "160x90", "-o", output}, &out),
            0)
      << out;
  const std::string streams = Probe(output);
  EXPECT_NE(streams.find("video|160|90|5"), std::string::npos) << streams;
  EXPECT_NE(streams.find("audio|"), std::string::npos) << streams;
  // The temporary soundtrack beside the video is gone.
  EXPECT_EQ(Listing(folder_), "it's a show.mp4\n");
}

// The picture of `file`'s first frame as RGB, decoded with the matrix and
// range its tags name.
std::vector<uint8_t> DecodeFirstFrame(const std::string& file, const std::string& tags) {
  auto tag = [&tags](const std::string& name) {
    const size_t at = tags.find(name + "=");
    return at == std::string::npos ? std::string()
                                   : tags.substr(at + name.size() + 1, tags.find('\n', at) - at - name.size() - 1);
  };
  const std::string filter = "scale=in_color_matrix=" + tag("color_space") + ":in_range=" + tag("color_range") +
                             ":flags=accurate_rnd+full_chroma_int,format=rgb24";
  std::string rgb;
  EXPECT_EQ(
      RunProgram({"sh", "-c", "ffmpeg -v error -i \"$0\" -frames:v 1 -vf \"$1\" -f rawvideo -", file, filter}, &rgb),
      0);
  return std::vector<uint8_t>(rgb.begin(), rgb.end());
}

TEST_F(ShowCaptureCli, AVideoHasThePicturesColoursAndItsIndexFirst) {
  if (!platform::os::ProgramExists("ffmpeg") || !platform::os::ProgramExists("ffprobe")) GTEST_SKIP() << "no ffmpeg";
  // The sphere's cyan at the default size and quality, as players show it.
  const std::string picture = folder_ + "/at60.png", video = folder_ + "/at60.mp4";
  std::string out;
  ASSERT_EQ(RunProgram({kTool, "--time", "60", "-o", picture}, &out), 0) << out;
  ASSERT_EQ(RunProgram({kTool, "--from", "60", "--to", "60.05", "--fps", "20", "-o", video}, &out), 0) << out;
  std::string tags;
  ASSERT_EQ(RunProgram({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                        "stream=color_space,color_range,color_transfer,color_primaries", "-of", "default=nw=1", video},
                       &tags),
            0);
  EXPECT_EQ(tags, "color_range=tv\ncolor_space=bt709\ncolor_transfer=iec61966-2-1\ncolor_primaries=bt709\n");
  std::vector<uint8_t> rgba;
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(simhmd::ReadPng(picture, &rgba, &width, &height));
  const std::vector<uint8_t> decoded = DecodeFirstFrame(video, tags);
  ASSERT_EQ(decoded.size(), size_t(width) * height * 3);
  // Saturated pixels amid their like: 4:2:0 keeps one colour for each two
  // by two pixels, so thin lines lose theirs whatever the matrix.
  auto at = [&](uint32_t x, uint32_t y) { return &rgba[(size_t(y) * width + x) * 4]; };
  std::vector<int> errors;
  for (uint32_t y = 2; y + 3 < height; ++y)
    for (uint32_t x = 2; x + 3 < width; ++x) {
      const uint8_t* p = at(x, y);
      const int most = std::max({p[0], p[1], p[2]}), least = std::min({p[0], p[1], p[2]});
      if (most < 150 || least * 2 > most) continue;
      bool even = true;
      for (uint32_t v = (y & ~1u) - 1; v <= (y & ~1u) + 2 && even; ++v)
        for (uint32_t u = (x & ~1u) - 1; u <= (x & ~1u) + 2 && even; ++u)
          for (int c = 0; c < 3; ++c) even = even && std::abs(at(u, v)[c] - p[c]) <= 4;
      if (!even) continue;
      int error = 0;
      for (int c = 0; c < 3; ++c) error = std::max(error, std::abs(decoded[(size_t(y) * width + x) * 3 + c] - p[c]));
      errors.push_back(error);
    }
  ASSERT_GT(errors.size(), 50u);
  std::sort(errors.begin(), errors.end());
  // Within a few levels, with the encoder's own loss (untagged BT.601 is
  // 13 levels off here).
  EXPECT_LE(errors[errors.size() / 2], 4) << errors.size() << " pixels";
  EXPECT_LE(std::accumulate(errors.begin(), errors.end(), 0.0) / errors.size(), 5.0);

  // The index comes before the media, so a player starts at once.
  const std::string bytes = ReadFile(video);
  EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
}

TEST_F(ShowCaptureCli, EveryCodecTagsItsColoursAndTheEyesLayout) {
  if (!platform::os::ProgramExists("ffmpeg") || !platform::os::ProgramExists("ffprobe")) GTEST_SKIP() << "no ffmpeg";
  struct Case {
    std::vector<std::string> args;
    std::string output;  // "-": standard output, into stream.out
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {{"--view", "both", "--size", "60x36"},
       "both.mp4",
       {"codec_name=h264", "type=side by side", "pix_fmt=yuv420p\n"}},
      {{"--codec", "h265", "--10bit", "--fps", "30000/1001", "--view", "both", "--size", "60x36"},
       "both.mkv",
       {"codec_name=hevc", "pix_fmt=yuv420p10le", "r_frame_rate=30000/1001", "type=side by side"}},
      {{"--codec", "h265", "--audio-rate", "48000"}, "show.mov", {"codec_tag_string=hvc1", "sample_rate=48000"}},
      {{"--codec", "av1", "--crf", "40", "--preset", "12", "--size", "64x64"},
       "-",
       {"codec_name=av1", "codec_name=aac"}},
      {{"--format", "nut"}, "-", {"codec_name=h264"}},
      {{"--fps", "59.94"}, "show.webm", {"codec_name=vp9", "codec_name=opus", "r_frame_rate=2997/50"}},
  };
  for (const Case& c : cases) {
    const std::string output = c.output == "-" ? folder_ + "/stream.out" : folder_ + "/" + c.output;
    // A short, small video unless the case says otherwise.
    std::vector<std::string> line = {kTool, "-q", "--from", "60", "--to", "60.25"};
    line.insert(line.end(), c.args.begin(), c.args.end());
    for (const char* option : {"--size", "--fps"})
      if (std::find(c.args.begin(), c.args.end(), option) == c.args.end())
        line.insert(line.end(), {option, option == std::string("--size") ? "64x36" : "20"});
    std::string out;
    if (c.output == "-") {
      std::string command = "\"$0\" \"$@\" -o - > " + platform::os::QuoteForCommandLine(output);
      std::vector<std::string> shell = {"sh", "-c", command};
      shell.insert(shell.end(), line.begin(), line.end());
      ASSERT_EQ(RunProgram(shell, &out), 0) << out;
    } else {
      line.insert(line.end(), {"-o", output});
      ASSERT_EQ(RunProgram(line, &out), 0) << out;
    }
    std::string probed;
    ASSERT_EQ(RunProgram({"ffprobe", "-v", "error", "-show_streams", output}, &probed), 0) << probed;
    for (const char* tag : {"color_range=tv", "color_space=bt709", "color_transfer=iec61966-2-1",
                            "color_primaries=bt709", "codec_type=audio"})
      EXPECT_NE(probed.find(tag), std::string::npos) << c.output << " lacks " << tag;
    for (const std::string& said : c.says) EXPECT_NE(probed.find(said), std::string::npos) << c.output << ": " << said;
    if (std::find(c.args.begin(), c.args.end(), "both") == c.args.end()) {
      EXPECT_EQ(probed.find("Stereo 3D"), std::string::npos) << c.output << " is one picture";
    }
  }
}

TEST_F(ShowCaptureCli, FfmpegGetsItsArgumentsAsTheyAreAndEveryFrameByte) {
  // The stand-in, in a folder with a space, writes what it got as the video.
  const std::string bin = folder_ + "/my tools";
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  const std::string fake = bin + "/ffmpeg";
  std::filesystem::copy_file(kStandIn, fake);
  const std::string output = folder_ + "/\"quoted\" $name's.mkv";
  std::string out;
  ASSERT_EQ(RunProgram({kTool, "--ffmpeg", fake, "--from", "20", "--to", "20.1", "--fps", "30", "--view", "both",
                        "--size", "60x36", "-o", output},
                       &out),
            0)
      << out;
  const StandInReport report = ReadReport(output);
  ASSERT_FALSE(report.args.empty()) << out;
  // 3 frames of 60 x 36 RGBA, nothing more or less.
  EXPECT_EQ(report.frames, 3);
  EXPECT_EQ(report.bytes, 3 * 60 * 36 * 4);
  // 0.1 s of 16-bit stereo behind a 44-byte header.
  EXPECT_EQ(report.audio, 44 + 4410 * 4);
  // ffmpeg wrote a temporary file beside the output, with its extension
  // (which picks the container), and that became the output.
  const std::string written = report.args.back();
  EXPECT_NE(written, output);
  EXPECT_EQ(written.rfind(output + ".unfinished-", 0), 0u) << written;
  EXPECT_EQ(written.substr(written.size() - 4), ".mkv") << written;
  EXPECT_EQ(Listing(folder_), "\"quoted\" $name's.mkv\nmy tools\n");
  // The last line: how fast, and where the time went.
  EXPECT_NE(out.find("3 frames in "), std::string::npos) << out;
  EXPECT_NE(out.find(" frames a second; the "), std::string::npos) << out;
  EXPECT_NE(out.find("waited for the encoder"), std::string::npos) << out;
}

TEST_F(ShowCaptureCli, AnFfmpegThatGivesUpLeavesTheEarlierVideoAsItWas) {
  // A video of an earlier run; the stand-in writes half a file, then fails
  // as on a codec it lacks (or a full disk).
  const std::string output = folder_ + "/show.mp4";
  std::ofstream(output) << "the earlier video";
  std::string out;
  EXPECT_EQ(RunProgram({kTool, "--ffmpeg", kStandIn, "--from", "5", "--to", "6", "--size", "64x36", "--jobs", "1", "-o",
                        output},
                       &out, {"FFMPEG_STAND_IN_FAIL=1"}),
            1);
  EXPECT_NE(out.find("no such codec"), std::string::npos) << out;
  EXPECT_NE(out.find("ffmpeg ended with exit code 3"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(output), "the earlier video");
  EXPECT_EQ(Listing(folder_), "show.mp4\n");  // no soundtrack or half video left behind
}

TEST_F(ShowCaptureCli, WithoutFfmpegTheFramesAndSoundtrackWaitInAFolder) {
  const std::string picture = folder_ + "/at40.png";
  std::string out;
  ASSERT_EQ(RunProgram({kTool, "--time", "40", "--size", "96x54", "-o", picture}, &out), 0) << out;
  // An earlier, longer series: the new one replaces it whole, frames and
  // soundtrack, while the folder's other files stay.
  const std::string frames = folder_ + "/show-frames";
  ASSERT_EQ(mkdir(frames.c_str(), 0755), 0);
  for (const char* name : {"frame-000002.png", "frame-000012.png", "soundtrack.wav", "notes.txt"})
    std::ofstream(frames + "/" + name) << "earlier";
  // Nothing on PATH: no ffmpeg to be found.
  ASSERT_EQ(
      RunProgram({kTool, "--from", "40", "--to", "40.2", "--fps", "10", "--size", "96x54", "-o", folder_ + "/show.mp4"},
                 &out, {"PATH=" + folder_ + "/empty"}),
      0)
      << out;
  EXPECT_NE(out.find("ffmpeg was not found"), std::string::npos) << out;
  EXPECT_NE(out.find("ffmpeg -framerate 10 -i"), std::string::npos) << out;
  EXPECT_EQ(Listing(frames), "frame-000000.png\nframe-000001.png\nnotes.txt\nsoundtrack.wav\n");
  EXPECT_EQ(ReadFile(frames + "/notes.txt"), "earlier");
  // The first frame is the picture at the same music time.
  EXPECT_EQ(ReadFile(frames + "/frame-000000.png"), ReadFile(picture));
  EXPECT_EQ(ReadFile(frames + "/soundtrack.wav").size(), 44u + 8820u * 4u);
  EXPECT_EQ(Listing(folder_), "at40.png\nshow-frames\n");
}

// A stopped series goes beside the whole one, which stays as it was; a
// kill leaves a folder named for what it is, which the next run removes.
TEST_F(ShowCaptureCli, AStoppedOrKilledSeriesLeavesTheEarlierOneAsItWas) {
  const std::string frames = folder_ + "/show-frames";
  ASSERT_EQ(mkdir(frames.c_str(), 0755), 0);
  for (const char* name : {"frame-000000.png", "soundtrack.wav"}) std::ofstream(frames + "/" + name) << "earlier";
  const std::vector<std::string> run = {kTool, "--size", "64x36", "--jobs", "1", "-o", folder_ + "/show.mp4"};
  const std::vector<std::string> noFfmpeg = {"PATH=" + folder_ + "/empty"};
  {
    ChildProcess child(run, noFfmpeg);
    ASSERT_TRUE(child.WaitForOutput("a frame takes", std::chrono::seconds(120))) << child.Output();
    child.Signal(SIGKILL);
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 128 + SIGKILL);
  }
  const std::string left = Listing(folder_);
  EXPECT_EQ(left.rfind("show-frames\nshow-frames.unfinished-", 0), 0u) << left;
  EXPECT_EQ(ReadFile(frames + "/frame-000000.png"), "earlier");

  ChildProcess child(run, noFfmpeg);
  ASSERT_TRUE(child.WaitForOutput("a frame takes", std::chrono::seconds(120))) << child.Output();
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 130) << child.Output();
  EXPECT_NE(child.Output().find("removed " + folder_ + "/show-frames.unfinished-"), std::string::npos)
      << child.Output();
  EXPECT_NE(child.Output().find(folder_ + "/show.partial-frames holds the first"), std::string::npos) << child.Output();
  EXPECT_NE(child.Output().find(frames + " is as it was"), std::string::npos) << child.Output();
  EXPECT_NE(child.Output().find("show.partial.mp4"), std::string::npos) << child.Output();
  EXPECT_EQ(Listing(folder_), "show-frames\nshow.partial-frames\n");
  EXPECT_EQ(Listing(frames), "frame-000000.png\nsoundtrack.wav\n");
  EXPECT_EQ(ReadFile(frames + "/frame-000000.png"), "earlier");
  const std::string partial = Listing(folder_ + "/show.partial-frames");
  EXPECT_EQ(partial.rfind("frame-000000.png\nframe-000001.png\n", 0), 0u) << partial;
  EXPECT_NE(partial.find("soundtrack.wav"), std::string::npos) << partial;
}

TEST_F(ShowCaptureCli, ASecondCtrlCEndsAtOnceAndLeavesNoSoundtrackBehind) {
  // An ffmpeg that takes its time to finish: the first Ctrl-C waits for it.
  const std::string fake = folder_ + "/ffmpeg";
  WriteScript(fake, "trap '' INT TERM\ncat > /dev/null\nsleep 3\n");
  ChildProcess child({kTool, "--ffmpeg", fake, "--size", "64x36", "--jobs", "1", "-o", folder_ + "/show.mp4"});
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(child.WaitForOutput("a frame takes", std::chrono::seconds(120))) << child.Output();
  child.Signal(SIGINT);
  usleep(300000);  // two signals, not one pending twice
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 130) << child.Output();
  EXPECT_EQ(Listing(folder_), "ffmpeg\n");
}

TEST_F(ShowCaptureCli, CtrlCFinishesAPlayablePartialVideoBesideTheEarlierOne) {
  if (!platform::os::ProgramExists("ffmpeg") || !platform::os::ProgramExists("ffprobe")) GTEST_SKIP() << "no ffmpeg";
  const std::string output = folder_ + "/show.mp4", partial = folder_ + "/show.partial.mp4";
  std::ofstream(output) << "the earlier video";
  ChildProcess child({kTool, "--size", "64x36", "--jobs", "1", "-o", output});
  ASSERT_TRUE(child.Started());
  // Said once two frames are through.
  ASSERT_TRUE(child.WaitForOutput("a frame takes", std::chrono::seconds(120))) << child.Output();
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 130) << child.Output();
  EXPECT_NE(child.Output().find("stopped after"), std::string::npos) << child.Output();
  EXPECT_NE(child.Output().find(partial + " holds the first"), std::string::npos) << child.Output();
  EXPECT_NE(child.Output().find(output + " is as it was"), std::string::npos) << child.Output();
  EXPECT_EQ(ReadFile(output), "the earlier video");
  EXPECT_EQ(Listing(folder_), "show.mp4\nshow.partial.mp4\n");

  const std::string streams = Probe(partial);
  EXPECT_NE(streams.find("video|64|36|"), std::string::npos) << streams;
  EXPECT_NE(streams.find("audio|"), std::string::npos) << streams;
  // Decodes to the end without a complaint.
  std::string decoded;
  EXPECT_EQ(RunProgram({"ffmpeg", "-v", "error", "-i", partial, "-f", "null", "-"}, &decoded), 0);
  EXPECT_EQ(decoded, "");
}

// An encoder that says it succeeded must have written a video.
TEST_F(ShowCaptureCli, AnEncoderThatWritesNothingFailsAndKeepsTheEarlierVideo) {
  const std::string fake = folder_ + "/ffmpeg", output = folder_ + "/show.mp4";
  WriteScript(fake, "cat > /dev/null\nexit 0\n");
  std::ofstream(output) << "the earlier video";
  std::string out;
  EXPECT_EQ(RunProgram({kTool, "--ffmpeg", fake, "--from", "5", "--to", "5.1", "--size", "64x36", "-o", output}, &out),
            1);
  EXPECT_NE(out.find("ffmpeg ended without an error but wrote no video"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(output), "the earlier video");
  EXPECT_EQ(Listing(folder_), "ffmpeg\nshow.mp4\n");
}

// Signals that end a program, caught or not: a caught one takes the
// temporary video and soundtrack with it and still ends the tool as that
// signal does; what a kill leaves is named after the output and goes at
// the next run into it.
TEST_F(ShowCaptureCli, EverySignalThatEndsTheRunLeavesNothingOrSaysWhatItLeft) {
  const std::string output = folder_ + "/show.mp4";
  const std::vector<std::string> run = {kTool, "--ffmpeg", kStandIn, "--size", "64x36", "--jobs", "1", "-o", output};
  for (int signal : {SIGHUP, SIGQUIT, SIGUSR1, SIGKILL}) {
    ChildProcess child(run);
    ASSERT_TRUE(child.WaitForOutput("a frame takes", std::chrono::seconds(120))) << child.Output();
    child.Signal(signal);
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 128 + signal) << signal << ": " << child.Output();
    const std::string left = Listing(folder_);
    if (signal != SIGKILL) {
      EXPECT_EQ(left, "") << signal;
      continue;
    }
    EXPECT_NE(left.find("show.mp4.unfinished-"), std::string::npos) << left;
    std::string out;
    ASSERT_EQ(
        RunProgram({kTool, "--ffmpeg", kStandIn, "--from", "1", "--to", "1.05", "--size", "64x36", "-o", output}, &out),
        0)
        << out;
    EXPECT_NE(out.find("removed " + output + ".unfinished-"), std::string::npos) << out;
    EXPECT_EQ(Listing(folder_), "show.mp4\n");
  }
}

}  // namespace

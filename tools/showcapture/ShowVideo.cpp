#include "tools/showcapture/ShowVideo.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "data/SongData.h"
#include "data/ToolBank.h"
#include "platform/cli/OutputFile.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Directory.h"
#include "platform/os/Environment.h"
#include "platform/os/Files.h"
#include "platform/os/Memory.h"
#include "simhmd/Png.h"
#include "synth/OfflineRender.h"
#include "synth/SongFile.h"
#include "tools/showcapture/FfmpegCommand.h"
#include "tools/showcapture/FrameWorkers.h"
#include "tools/showcapture/OutputPaths.h"
#include "tools/showcapture/ProgressBar.h"
#include "tools/showcapture/ShowRenderer.h"
#include "synth/SampleRate.h"

namespace showcapture {
namespace {

constexpr double kFramesPerSecond = synth::kSampleRate;

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual bool Write(const std::vector<uint8_t>& rgba, uint32_t frame, std::string& error) = 0;
  // Ends the stream after `frames` frames; true when the result is complete.
  virtual bool Finish(uint32_t frames, std::string& error) = 0;
};

// ffmpeg writes the video under a temporary name beside the output, which
// takes the output's name only once ffmpeg has finished it: a full disk, a
// failed encoder or a second run into the same name never leave a broken
// file where a good one was.
//
// The frames go in as a Matroska stream (FrameStream.h): its header first,
// then each frame behind a block header. A video on standard output has
// no temporary file; ffmpeg writes to the standard output it shares with us.
class FfmpegSink final : public FrameSink {
 public:
  FfmpegSink(std::string output, std::string audioPath, std::string videoPath, FrameRate fps)
      : output_(std::move(output)), audioPath_(std::move(audioPath)), videoPath_(std::move(videoPath)), fps_(fps) {}
  // A stream given up before Finish holds no frames.
  ~FfmpegSink() override {
    std::string ignored;
    Finish(0, ignored);
  }

  platform::os::PipedChild ffmpeg;

  bool WriteHeader(const FrameStreamFormat& format, std::string& error) {
    const std::vector<uint8_t> header = FrameStreamHeader(format);
    return Send(header.data(), header.size(), error);
  }

  bool Write(const std::vector<uint8_t>& rgba, uint32_t frame, std::string& error) override {
    const uint64_t milliseconds = uint64_t(frame) * 1000 * fps_.seconds / fps_.frames;
    const std::vector<uint8_t> block = FrameBlockHeader(milliseconds, rgba.size());
    return Send(block.data(), block.size(), error) && Send(rgba.data(), rgba.size(), error);
  }
  bool Finish(uint32_t frames, std::string& error) override {
    if (finished_) return true;
    finished_ = true;
    std::string how;
    bool ok = ffmpeg.Finish(how);
    if (!ok) error = "ffmpeg " + how;
    platform::cli::RemoveScratchFile(audioPath_);
    if (videoPath_.empty()) return ok;
    // ffmpeg leaves a header without frames behind, which plays as nothing.
    if (ok && frames > 0 && !platform::os::RenameOver(videoPath_, platform::os::ResolveSymbolicLink(output_))) {
      error = "cannot write " + output_ + ": " + std::strerror(errno);
      ok = false;
    }
    platform::cli::RemoveScratchFile(videoPath_);
    return ok;
  }

 private:
  bool Send(const uint8_t* data, size_t size, std::string& error) {
    switch (ffmpeg.Write(data, size, error)) {
      case platform::os::PipedChild::WriteResult::kWritten:
        return true;
      case platform::os::PipedChild::WriteResult::kReaderGone:
        error = "ffmpeg stopped reading the frames";
        return false;
      case platform::os::PipedChild::WriteResult::kFailed:
        error = "writing to ffmpeg: " + error;
        return false;
    }
    return false;
  }

  std::string output_;
  std::string audioPath_;
  std::string videoPath_;  // empty for standard output
  FrameRate fps_;
  bool finished_ = false;
};

class PngFolderSink final : public FrameSink {
 public:
  PngFolderSink(std::string folder, uint32_t width, uint32_t height)
      : folder_(std::move(folder)), width_(width), height_(height) {}

  bool Write(const std::vector<uint8_t>& rgba, uint32_t frame, std::string& error) override {
    return simhmd::WritePng(folder_ + "/" + FrameFileName(frame), rgba.data(), width_, height_, &error);
  }
  bool Finish(uint32_t, std::string&) override { return true; }

 private:
  std::string folder_;
  uint32_t width_, height_;
};

bool MakeFolder(const std::string& folder, std::string& error) {
  if (platform::os::IsFolder(folder) || platform::os::MakeDirectory(folder) == 0) return true;
  error = "cannot make the folder " + folder + ": " + std::strerror(errno);
  return false;
}

void SayNothingRecorded() {
  std::fprintf(stderr, "showcapture: stopped before the first frame; nothing was recorded\n");
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string SecondsText(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", s);
  return text;
}

// ffmpeg with the soundtrack in a temporary file beside the output or, when
// no ffmpeg was named and none is found, a folder of PNG frames beside a
// copy of the soundtrack.
struct OpenedSink {
  std::unique_ptr<FrameSink> sink;
  std::string folder;  // set for the PNG folder
  std::string framePattern;
  std::string audioCopy;
};

bool OpenSink(const CaptureOptions& options, const ShowRenderer& renderer, const std::vector<uint8_t>& wav,
              OpenedSink& opened, std::string& error) {
  const bool toStandardOutput = options.output == "-";
  {
    // A stream's soundtrack waits in the system's folder for temporary files.
    std::error_code noTemporaryFolder;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(noTemporaryFolder);
    const std::string audioPath =
        MakeTemporaryAudioFile(toStandardOutput ? (temporary / "showcapture").string() : options.output, error);
    if (audioPath.empty()) return false;
    const std::string videoPath = toStandardOutput ? "" : MakeTemporaryVideoFile(options.output, error);
    auto ffmpeg = std::make_unique<FfmpegSink>(options.output, audioPath, videoPath, options.fps);
    if ((videoPath.empty() && !toStandardOutput) || !synth::WriteFileBytes(audioPath, wav.data(), wav.size(), error))
      return false;
    const std::string program = options.ffmpeg.empty() ? "ffmpeg" : options.ffmpeg;
    VideoStream stream = DescribeVideo(options, renderer);
    stream.audioPath = audioPath;
    if (!toStandardOutput) stream.output = videoPath;
    std::string startError;
    switch (ffmpeg->ffmpeg.Start(program, FfmpegArguments(stream), startError)) {
      case platform::os::PipedChild::StartResult::kStarted:
        if (!ffmpeg->WriteHeader(stream.frames, error)) return false;
        opened.sink = std::move(ffmpeg);
        return true;
      case platform::os::PipedChild::StartResult::kNotFound:
        if (options.ffmpeg.empty() && !toStandardOutput) break;
        error = "cannot run " + program + ": it was not found" +
                (toStandardOutput ? " (a video on standard output needs ffmpeg)" : "");
        return false;
      case platform::os::PipedChild::StartResult::kFailed:
        error = "cannot start " + startError;
        return false;
    }
  }
  opened.folder = FallbackFolder(options.output);
  if (!MakeFolder(opened.folder, error)) return false;
  const long removed = RemoveOldFrames(opened.folder, error);
  if (removed < 0) return false;
  opened.audioCopy = opened.folder + "/soundtrack.wav";
  if (!synth::WriteFileBytes(opened.audioCopy, wav.data(), wav.size(), error)) return false;
  // Said even when quiet: the user asked for a video and gets a folder.
  std::fprintf(stderr, "showcapture: ffmpeg was not found; writing PNG frames and the soundtrack into %s\n",
               opened.folder.c_str());
  if (removed > 0)
    std::fprintf(stderr, "showcapture: removed %ld frame(s) an earlier run left in %s\n", removed,
                 opened.folder.c_str());
  opened.framePattern = opened.folder + "/" + kFramePattern;
  opened.sink = std::make_unique<PngFolderSink>(opened.folder, renderer.Width(), renderer.Height());
  return true;
}

}  // namespace

VideoStream DescribeVideo(const CaptureOptions& options, const ShowRenderer& renderer) {
  VideoStream stream;
  stream.frames.width = renderer.Width();
  stream.frames.height = renderer.Height();
  stream.frames.stereo = options.view == View::Both ? StereoLayout::SideBySide : StereoLayout::Mono;
  stream.fps = options.fps;
  stream.encoder = options.encoder;
  stream.output = options.output;
  return stream;
}

bool TryEncoder(const CaptureOptions& options, std::string& error) {
  // The AV1 encoder prints its settings unless told to say errors only;
  // a setting of the user's own stays.
  if (!std::getenv("SVT_LOG")) platform::os::SetEnvironment("SVT_LOG", "1");
  const std::string program = options.ffmpeg.empty() ? "ffmpeg" : options.ffmpeg;
  if (!platform::os::ProgramExists(program)) {
    if (options.output != "-") return true;
    error = "a video on standard output needs ffmpeg, and " + program + " was not found";
    return false;
  }
  if (!options.encoder.Chosen()) return true;
  VideoStream stream;
  stream.encoder = options.encoder;
  stream.output = options.output;
  platform::os::PipedChild trial;
  std::string how;
  if (trial.Start(program, EncoderTrialArguments(stream), how) == platform::os::PipedChild::StartResult::kStarted &&
      trial.Finish(how))
    return true;
  const ContainerInfo* container = ContainerFor(options.output, options.encoder.streamFormat);
  const CodecInfo& codec = InfoOf(CodecFor(options.encoder.codec, container));
  error = program + " cannot encode " + std::string(codec.name) + " (its encoder " + std::string(codec.encoder) + ")" +
          (options.encoder.tenBit ? " in 10 bits" : "") + ": the trial ended with " + how;
  return false;
}

bool RenderSoundtrack(const CaptureOptions& options, std::vector<int16_t>& pcm, std::string& error) {
  const std::unique_ptr<synth::bank::CheckedBank> bank = data::OpenToolBank(options.bank, error);
  if (!bank) return false;
  synth::OfflineRenderOptions render;
  render.seconds = options.to;
  render.bank = bank.get();
  if (!synth::RenderSong(data::SongData, data::SongDataLength, render, pcm, error)) {
    error = "the embedded song: " + error;
    return false;
  }
  // main checked the song's waves; one read in vain anyway still fails.
  if (!(error = bank->MissingMessage()).empty()) return false;
  const size_t skip = std::min(pcm.size(), size_t(std::llround(options.from * kFramesPerSecond)) * 2);
  pcm.erase(pcm.begin(), pcm.begin() + std::ptrdiff_t(skip));
  return true;
}

RecordOutcome RecordShow(const CaptureOptions& options, const WorkerPlan& plan, ShowRenderer& renderer,
                         const volatile std::sig_atomic_t& stop, std::string& error) {
  const uint32_t total = FrameCount(options);
  auto say = [&options](const std::string& message) {
    if (!options.quiet) std::fprintf(stderr, "showcapture: %s\n", message.c_str());
  };

  std::vector<int16_t> pcm;
  if (!RenderSoundtrack(options, pcm, error)) return RecordOutcome::Failed;
  if (stop) {
    SayNothingRecorded();
    return RecordOutcome::Stopped;
  }
  const std::vector<uint8_t> wav = synth::EncodeWav16(pcm);

  OpenedSink opened;
  if (!OpenSink(options, renderer, wav, opened, error)) return RecordOutcome::Failed;
  FrameSink* sink = opened.sink.get();

  FrameWorkers workers(renderer, SettingsFrom(options), options, plan);
  if (!workers.Start(error)) return RecordOutcome::Failed;
  const int jobs = workers.Renderers();
  say("recording " + std::to_string(total) + " frames of " + std::to_string(renderer.Width()) + "x" +
      std::to_string(renderer.Height()) + " at " + options.fps.Text() + " fps into " +
      (options.output == "-" ? "standard output" : options.output) + " with " + std::to_string(jobs) + " renderer(s)");
  ProgressBar progress(total, !options.quiet && platform::os::IsTerminal(stderr));
  std::vector<uint8_t> rgba;
  uint32_t written = 0;
  bool failed = false;
  // The first round of frames also builds every pipeline; the second is a
  // fair measure of the rest.
  const uint32_t round = uint32_t(jobs);
  const Clock::time_point start = Clock::now();
  Clock::time_point roundStart = start;
  RecordingPace pace;
  while (written < total && !stop) {
    const bool taken = workers.Take(written, rgba, error);
    const Clock::time_point got = Clock::now();
    if (!taken || !sink->Write(rgba, written, error)) {
      failed = true;
      break;
    }
    pace.encoding += Seconds(Clock::now() - got);
    ++written;
    if (written == round) roundStart = Clock::now();
    if (written == 2 * round) {
      const double took = Seconds(Clock::now() - roundStart) / round;
      progress.Close();
      say("a frame takes " + SecondsText(took) + ", so the whole recording about " + Duration(took * total));
    }
    progress.Update(written);
  }
  workers.Stop();
  progress.Close();

  std::string finishError;
  // ffmpeg encodes the frames it still holds before it ends: encoding too.
  const Clock::time_point finishing = Clock::now();
  const bool finished = sink->Finish(written, finishError);
  pace.encoding += Seconds(Clock::now() - finishing);
  pace.frames = written;
  pace.seconds = Seconds(Clock::now() - start);
  pace.renderers = jobs;
  pace.peakBytes = platform::os::PeakResidentMemory();
  const FrameWorkers::Times rendering = workers.RendererTimes();
  pace.drawing = rendering.drawing;
  pace.waiting = rendering.waiting;
  if (failed) {
    if (!finished) error += " (" + finishError + ")";
    return RecordOutcome::Failed;
  }
  if (!finished) {
    error = finishError;
    return RecordOutcome::Failed;
  }
  const double recorded = double(written) / options.fps.PerSecond();
  const std::string target = opened.folder.empty() ? options.output : opened.folder;
  if (!opened.folder.empty()) {
    VideoStream stream = DescribeVideo(options, renderer);
    stream.audioPath = opened.audioCopy;
    std::fprintf(stderr, "showcapture: to make the video run:\n  %s\n",
                 MuxCommand(opened.framePattern, stream).c_str());
  }
  if (stop && written < total) {
    if (written == 0) {
      SayNothingRecorded();
    } else {
      std::fprintf(stderr, "showcapture: stopped after %u of %u frames; %s holds the first %s\n", written, total,
                   target.c_str(), SecondsText(recorded).c_str());
    }
    return RecordOutcome::Stopped;
  }
  say("wrote " + target + ": " + std::to_string(written) + " frames, " + SecondsText(recorded));
  say(PaceLine(pace));
  return RecordOutcome::Done;
}

}  // namespace showcapture

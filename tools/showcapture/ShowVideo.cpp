#include "tools/showcapture/ShowVideo.h"

#include <unistd.h>

#include <atomic>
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
  // Ends the stream after `frames` frames, `complete` when they are all the
  // run asked for. A complete result takes the output's name, a stopped
  // one the partial name, so an earlier whole recording stays as it was.
  // True when the result is in place, or there was no frame to place.
  virtual bool Finish(uint32_t frames, bool complete, std::string& error) = 0;
  // Where Finish put the result; empty before, or when there was none.
  const std::string& Result() const { return result_; }
  // A folder of pictures and a soundtrack, which the user muxes.
  virtual bool IsSeries() const { return false; }

 protected:
  std::string result_;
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
    Finish(0, false, ignored);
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
  bool Finish(uint32_t frames, bool complete, std::string& error) override {
    if (finished_) return true;
    finished_ = true;
    std::string how;
    bool ok = ffmpeg.Finish(how);
    if (!ok) error = "ffmpeg " + how;
    platform::cli::RemoveScratchFile(audioPath_);
    if (videoPath_.empty()) {
      if (ok && frames > 0) result_ = "standard output";
      return ok;
    }
    // ffmpeg leaves a header without frames behind, which plays as nothing.
    if (ok && frames > 0) {
      std::error_code unknown;
      const std::string target = complete ? output_ : PartialName(output_);
      if (std::filesystem::file_size(videoPath_, unknown) == 0 || unknown) {
        // An encoder that took every frame and wrote nothing must not
        // replace a video with an empty file.
        error = "ffmpeg ended without an error but wrote no video";
        ok = false;
      } else if (!platform::os::RenameOver(videoPath_, platform::os::ResolveSymbolicLink(target))) {
        error = "cannot write " + target + ": " + std::strerror(errno);
        ok = false;
      } else {
        result_ = target;
      }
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

// The series is written into a temporary folder beside its place, which it
// takes only once finished: a kill never leaves frames and a soundtrack
// that do not belong together, and two runs into one name never mix.
class PngFolderSink final : public FrameSink {
 public:
  PngFolderSink(std::string output, std::string scratch, uint32_t width, uint32_t height)
      : output_(std::move(output)), scratch_(std::move(scratch)), width_(width), height_(height) {
    WatchSeries(scratch_);
  }
  ~PngFolderSink() override {
    WatchSeries({});
    if (!placed_) RemoveSeries(scratch_);
  }

  bool IsSeries() const override { return true; }
  bool Write(const std::vector<uint8_t>& rgba, uint32_t frame, std::string& error) override {
    g_seriesFrames.store(frame + 1);
    return simhmd::WritePng(scratch_ + "/" + FrameFileName(frame), rgba.data(), width_, height_, &error);
  }
  bool Finish(uint32_t frames, bool complete, std::string& error) override {
    if (frames == 0 || placed_) return true;
    const std::string folder = FallbackFolder(complete ? output_ : PartialName(output_));
    if (!PlaceSeries(scratch_, folder, error)) return false;
    placed_ = true;
    result_ = folder;
    return true;
  }

  // What an interrupt removes: the frames and soundtrack written so far
  // and the folder. Safe in a signal handler: the names are made here, by
  // hand, in fixed storage.
  static void RemoveUnfinishedSeries() {
    const size_t length = std::strlen(g_seriesFolder);
    if (length == 0 || length + 32 > sizeof g_seriesFolder) return;
    char path[sizeof g_seriesFolder];
    std::memcpy(path, g_seriesFolder, length);
    std::memcpy(path + length, "/soundtrack.wav", 16);
    ::unlink(path);
    for (uint32_t frame = 0, frames = g_seriesFrames.load(); frame < frames; ++frame) {
      char* at = path + length;
      std::memcpy(at, "/frame-", 7);
      at += 7;
      char digits[12];
      int count = 0;
      for (uint32_t rest = frame; rest > 0 || count < 6; rest /= 10) digits[count++] = char('0' + rest % 10);
      while (count > 0) *at++ = digits[--count];
      std::memcpy(at, ".png", 5);
      ::unlink(path);
    }
    path[length] = '\0';
    ::rmdir(path);
  }

 private:
  static void WatchSeries(const std::string& folder) {
    g_seriesFolder[0] = '\0';
    g_seriesFrames.store(0);
    if (folder.size() + 32 > sizeof g_seriesFolder) return;
    std::memcpy(g_seriesFolder, folder.c_str(), folder.size() + 1);
    platform::cli::AlsoOnInterrupt(folder.empty() ? nullptr : RemoveUnfinishedSeries);
  }

  static inline char g_seriesFolder[4096];
  static inline std::atomic<uint32_t> g_seriesFrames{0};

  std::string output_;
  std::string scratch_;
  uint32_t width_, height_;
  bool placed_ = false;
};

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
bool OpenSink(const CaptureOptions& options, const ShowRenderer& renderer, const std::vector<uint8_t>& wav,
              std::unique_ptr<FrameSink>& sink, std::string& error) {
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
        sink = std::move(ffmpeg);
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
  const std::string folder = FallbackFolder(options.output);
  const std::string scratch = platform::cli::MakeScratchFolder(folder, error);
  if (scratch.empty()) return false;
  auto series = std::make_unique<PngFolderSink>(options.output, scratch, renderer.Width(), renderer.Height());
  if (!synth::WriteFileBytes(scratch + "/" + kSoundtrackName, wav.data(), wav.size(), error)) return false;
  // Said even when quiet: the user asked for a video and gets a folder.
  std::fprintf(stderr, "showcapture: ffmpeg was not found; writing PNG frames and the soundtrack into %s\n",
               folder.c_str());
  sink = std::move(series);
  return true;
}

}  // namespace

VideoStream DescribeVideo(const CaptureOptions& options, const ShowRenderer& renderer) {
  VideoStream stream;
  stream.frames.width = renderer.Width();
  stream.frames.height = renderer.Height();
  const bool twoEyes = options.view == View::Both || options.view == View::Vr180;
  stream.frames.stereo = twoEyes ? StereoLayout::SideBySide : StereoLayout::Mono;
  stream.frames.halfSphere = options.view == View::Vr180;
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

bool RenderSoundtrack(const CaptureOptions& options, platform::Random& random, std::vector<int16_t>& pcm,
                      std::string& error) {
  const std::unique_ptr<synth::bank::CheckedBank> bank = data::OpenToolBank(options.bank, error);
  if (!bank) return false;
  synth::OfflineRenderOptions render;
  render.seconds = options.to;
  render.bank = bank.get();
  render.random = &random;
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
  if (!RenderSoundtrack(options, renderer.SongRandom(), pcm, error)) return RecordOutcome::Failed;
  if (stop) {
    SayNothingRecorded();
    return RecordOutcome::Stopped;
  }
  const std::vector<uint8_t> wav = synth::EncodeWav16(pcm);

  std::unique_ptr<FrameSink> sink;
  if (!OpenSink(options, renderer, wav, sink, error)) return RecordOutcome::Failed;
  const bool series = sink->IsSeries();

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
  const bool finished = sink->Finish(written, written == total, finishError);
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
  const std::string target = sink->Result();
  if (series && !target.empty()) {
    VideoStream stream = DescribeVideo(options, renderer);
    stream.audioPath = target + "/" + kSoundtrackName;
    if (written < total) stream.output = PartialName(options.output);
    std::fprintf(stderr, "showcapture: to make the video run:\n  %s\n",
                 MuxCommand(target + "/" + kFramePattern, stream).c_str());
  }
  if (stop && written < total) {
    if (written == 0) {
      SayNothingRecorded();
    } else {
      // The partial went beside an earlier whole recording, which is said.
      const std::string whole = series ? FallbackFolder(options.output) : options.output;
      std::error_code unknown;
      const std::string kept =
          whole != "-" && std::filesystem::exists(whole, unknown) ? "; " + whole + " is as it was" : "";
      std::fprintf(stderr, "showcapture: stopped after %u of %u frames; %s holds the first %s%s\n", written, total,
                   target.c_str(), SecondsText(recorded).c_str(), kept.c_str());
    }
    return RecordOutcome::Stopped;
  }
  say("wrote " + target + ": " + std::to_string(written) + " frames, " + SecondsText(recorded));
  say(PaceLine(pace));
  return RecordOutcome::Done;
}

}  // namespace showcapture

#include "tools/showcapture/ShowVideo.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "data/SongData.h"
#include "data/ToolBank.h"
#include "platform/cli/OutputFile.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Directory.h"
#include "platform/os/Files.h"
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
class FfmpegSink final : public FrameSink {
 public:
  FfmpegSink(std::string output, std::string audioPath, std::string videoPath)
      : output_(std::move(output)), audioPath_(std::move(audioPath)), videoPath_(std::move(videoPath)) {}
  // A stream given up before Finish holds no frames.
  ~FfmpegSink() override {
    std::string ignored;
    Finish(0, ignored);
  }

  platform::os::PipedChild ffmpeg;

  bool Write(const std::vector<uint8_t>& rgba, uint32_t, std::string& error) override {
    switch (ffmpeg.Write(rgba.data(), rgba.size(), error)) {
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
  bool Finish(uint32_t frames, std::string& error) override {
    if (finished_) return true;
    finished_ = true;
    std::string how;
    bool ok = ffmpeg.Finish(how);
    if (!ok) error = "ffmpeg " + how;
    platform::cli::RemoveScratchFile(audioPath_);
    // ffmpeg leaves a header without frames behind, which plays as nothing.
    if (ok && frames > 0 && !platform::os::RenameOver(videoPath_, platform::os::ResolveSymbolicLink(output_))) {
      error = "cannot write " + output_ + ": " + std::strerror(errno);
      ok = false;
    }
    platform::cli::RemoveScratchFile(videoPath_);
    return ok;
  }

 private:
  std::string output_;
  std::string audioPath_;
  std::string videoPath_;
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
  {
    const std::string audioPath = MakeTemporaryAudioFile(options.output, error);
    if (audioPath.empty()) return false;
    const std::string videoPath = MakeTemporaryVideoFile(options.output, error);
    auto ffmpeg = std::make_unique<FfmpegSink>(options.output, audioPath, videoPath);
    if (videoPath.empty() || !synth::WriteFileBytes(audioPath, wav.data(), wav.size(), error)) return false;
    const std::string program = options.ffmpeg.empty() ? "ffmpeg" : options.ffmpeg;
    VideoStream stream{renderer.Width(), renderer.Height(), options.fps, audioPath, videoPath};
    std::string startError;
    switch (ffmpeg->ffmpeg.Start(program, FfmpegArguments(stream), startError)) {
      case platform::os::PipedChild::StartResult::kStarted:
        opened.sink = std::move(ffmpeg);
        return true;
      case platform::os::PipedChild::StartResult::kNotFound:
        if (options.ffmpeg.empty()) break;
        error = "cannot run " + program + ": it was not found";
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

RecordOutcome RecordShow(const CaptureOptions& options, ShowRenderer& renderer, const volatile std::sig_atomic_t& stop,
                         std::string& error) {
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

  OpenedSink opened;
  if (!OpenSink(options, renderer, wav, opened, error)) return RecordOutcome::Failed;
  FrameSink* sink = opened.sink.get();

  const WorkerPlan plan = PlanWorkers(uint64_t(renderer.Width()) * renderer.Height(), options.jobs);
  FrameWorkers workers(renderer, SettingsFrom(options), options, plan);
  if (!workers.Start(error)) return RecordOutcome::Failed;
  const int jobs = workers.Renderers();
  say("recording " + std::to_string(total) + " frames of " + std::to_string(renderer.Width()) + "x" +
      std::to_string(renderer.Height()) + " at " + std::to_string(options.fps) + " fps into " + options.output +
      " with " + std::to_string(jobs) + " renderer(s)");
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
  const double recorded = double(written) / options.fps;
  const std::string target = opened.folder.empty() ? options.output : opened.folder;
  if (!opened.folder.empty()) {
    std::fprintf(stderr, "showcapture: to make the video run:\n  %s\n",
                 MuxCommand(opened.framePattern, opened.audioCopy, options.fps, options.output).c_str());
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

#include "tools/showcapture/ShowVideo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "data/SongData.h"
#include "data/ToolBank.h"
#include "platform/cli/OutputFile.h"
#include "simhmd/Png.h"
#include "synth/OfflineRender.h"
#include "synth/SongFile.h"
#include "tools/showcapture/FfmpegPipe.h"
#include "tools/showcapture/FrameWorkers.h"
#include "tools/showcapture/OutputPaths.h"
#include "tools/showcapture/ProgressBar.h"
#include "tools/showcapture/ShowRenderer.h"

namespace showcapture {
namespace {

constexpr double kFramesPerSecond = 44100.0;

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual bool Write(const std::vector<uint8_t>& rgba, uint32_t frame, std::string& error) = 0;
  // Ends the stream after `frames` frames; true when the result is complete.
  virtual bool Finish(uint32_t frames, std::string& error) = 0;
};

class FfmpegSink final : public FrameSink {
 public:
  FfmpegSink(std::string output, std::string audioPath) : output_(std::move(output)), audioPath_(std::move(audioPath)) {}
  // A stream given up before Finish holds no frames.
  ~FfmpegSink() override {
    std::string ignored;
    Finish(0, ignored);
  }

  FfmpegPipe pipe;

  bool Write(const std::vector<uint8_t>& rgba, uint32_t, std::string& error) override {
    return pipe.Write(rgba.data(), rgba.size(), error);
  }
  bool Finish(uint32_t frames, std::string& error) override {
    if (finished_) return true;
    finished_ = true;
    const bool ok = pipe.Finish(error);
    platform::cli::RemoveScratchFile(audioPath_);
    // ffmpeg leaves a header without frames behind, which plays as nothing.
    if (frames == 0) unlink(output_.c_str());
    return ok;
  }

 private:
  std::string output_;
  std::string audioPath_;
  bool finished_ = false;
};

class PngFolderSink final : public FrameSink {
 public:
  explicit PngFolderSink(std::string folder) : folder_(std::move(folder)) {}

  bool Write(const std::vector<uint8_t>& rgba, uint32_t frame, std::string& error) override {
    return simhmd::WritePng(FramePath(frame), rgba.data(), width, height, &error);
  }
  bool Finish(uint32_t, std::string&) override { return true; }

  std::string FramePath(uint32_t frame) const {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06u.png", frame);
    return folder_ + name;
  }
  std::string Pattern() const { return folder_ + "/frame-%06d.png"; }

  uint32_t width = 0, height = 0;

 private:
  std::string folder_;
};

bool MakeFolder(const std::string& folder, std::string& error) {
  struct stat info;
  if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  if (mkdir(folder.c_str(), 0777) == 0) return true;
  error = "cannot make the folder " + folder + ": " + std::strerror(errno);
  return false;
}

void SayNothingRecorded() {
  std::fprintf(stderr, "showcapture: stopped before the first frame; nothing was recorded\n");
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", s);
  return text;
}

// ffmpeg with the soundtrack in a temporary file beside the output or, when
// no ffmpeg was named and none is found, a folder of PNG frames beside a
// copy of the soundtrack.
struct OpenedSink {
  std::unique_ptr<FrameSink> sink;
  std::string folder;         // set for the PNG folder
  std::string framePattern;
  std::string audioCopy;
};

bool OpenSink(const CaptureOptions& options, const ShowRenderer& renderer, const std::vector<uint8_t>& wav,
              OpenedSink& opened, std::string& error) {
  {
    const std::string audioPath = MakeTemporaryAudioFile(options.output, error);
    if (audioPath.empty()) return false;
    auto ffmpeg = std::make_unique<FfmpegSink>(options.output, audioPath);
    if (!synth::WriteFileBytes(audioPath, wav.data(), wav.size(), error)) return false;
    const std::string program = options.ffmpeg.empty() ? "ffmpeg" : options.ffmpeg;
    VideoStream stream{renderer.Width(), renderer.Height(), options.fps, audioPath, options.output};
    std::string startError;
    switch (ffmpeg->pipe.Start(program, FfmpegArguments(stream), startError)) {
      case FfmpegPipe::StartResult::Started:
        opened.sink = std::move(ffmpeg);
        return true;
      case FfmpegPipe::StartResult::NotFound:
        if (options.ffmpeg.empty()) break;
        error = "cannot run " + program + ": it was not found";
        return false;
      case FfmpegPipe::StartResult::Failed:
        error = "cannot start " + startError;
        return false;
    }
  }
  opened.folder = FallbackFolder(options.output);
  if (!MakeFolder(opened.folder, error)) return false;
  opened.audioCopy = opened.folder + "/soundtrack.wav";
  if (!synth::WriteFileBytes(opened.audioCopy, wav.data(), wav.size(), error)) return false;
  // Said even when quiet: the user asked for a video and gets a folder.
  std::fprintf(stderr, "showcapture: ffmpeg was not found; writing PNG frames and the soundtrack into %s\n",
               opened.folder.c_str());
  auto pngs = std::make_unique<PngFolderSink>(opened.folder);
  pngs->width = renderer.Width();
  pngs->height = renderer.Height();
  opened.framePattern = pngs->Pattern();
  opened.sink = std::move(pngs);
  return true;
}

}  // namespace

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

RecordOutcome RecordShow(const CaptureOptions& options, ShowRenderer& renderer, const volatile std::sig_atomic_t& stop,
                         std::string& error) {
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

  const int jobs = options.jobs > 0 ? options.jobs : DefaultJobs(uint64_t(renderer.Width()) * renderer.Height());
  FrameWorkers workers(renderer, SettingsFrom(options), options, jobs);
  if (!workers.Start(error)) return RecordOutcome::Failed;
  say("recording " + std::to_string(total) + " frames of " + std::to_string(renderer.Width()) + "x" +
      std::to_string(renderer.Height()) + " at " + std::to_string(options.fps) + " fps into " + options.output +
      " with " + std::to_string(std::min<uint32_t>(uint32_t(jobs), total)) + " renderer(s)");
  ProgressBar progress(total, !options.quiet && isatty(STDERR_FILENO));
  std::vector<uint8_t> rgba;
  uint32_t written = 0;
  bool failed = false;
  // The first round of frames also builds every pipeline; the second is a
  // fair measure of the rest.
  const uint32_t round = uint32_t(jobs);
  auto roundStart = std::chrono::steady_clock::now();
  while (written < total && !stop) {
    if (!workers.Take(written, rgba, error) || !sink->Write(rgba, written, error)) {
      failed = true;
      break;
    }
    ++written;
    if (written == round) roundStart = std::chrono::steady_clock::now();
    if (written == 2 * round) {
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - roundStart).count() / round;
      progress.Close();
      say("a frame takes " + Seconds(took) + ", so the whole recording about " + Duration(took * total));
    }
    progress.Update(written);
  }
  workers.Stop();
  progress.Close();

  std::string finishError;
  const bool finished = sink->Finish(written, finishError);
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
                   target.c_str(), Seconds(recorded).c_str());
    }
    return RecordOutcome::Stopped;
  }
  say("wrote " + target + ": " + std::to_string(written) + " frames, " + Seconds(recorded));
  return RecordOutcome::Done;
}

}  // namespace showcapture

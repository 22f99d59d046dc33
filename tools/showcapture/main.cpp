// showcapture: the show rendered offline on a fixed clock, as a picture at
// one music time or as a video with its soundtrack.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "data/ToolBank.h"
#include "platform/cli/InputFile.h"
#include "platform/cli/OutputFile.h"
#include "platform/cli/ToolMain.h"
#include "gpu/Gpu.h"
#include "simhmd/Png.h"
#include "tools/showcapture/CaptureOptions.h"
#include "tools/showcapture/FfmpegPipe.h"
#include "tools/showcapture/OutputPaths.h"
#include "tools/showcapture/ShowRenderer.h"
#include "tools/showcapture/ShowVideo.h"
#include "tools/common/BankNames.h"
#include "tools/common/SongInput.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

// The first Ctrl-C finishes the file; a second one means "now", and still
// takes the temporary soundtrack and any uncommitted output with it.
void RequestStop(int) {
  if (g_stop) platform::cli::EndInterruptedNow();
  g_stop = 1;
}

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int Fail(const std::string& message) { return platform::cli::Fail(showcapture::Tool(), message); }

// With the validation layer on, any message means the pictures cannot be
// trusted, however good they look.
int CheckValidation(int code) {
  const std::vector<std::string> messages = gpu::TakeValidationMessages();
  if (messages.empty()) return code;
  return Fail(std::to_string(messages.size()) + " GPU validation message(s), printed above");
}

// A picture for standard output is made as a file first: the PNG writer
// writes files.
bool WritePicture(const showcapture::CaptureOptions& options, const showcapture::ShowRenderer& renderer,
                  const std::vector<uint8_t>& rgba, std::string& error) {
  platform::cli::OutputFile out;
  if (!out.Open(options.output, error)) return false;
  if (!out.IsStandardOutput())
    return simhmd::WritePng(out.TemporaryPath(), rgba.data(), renderer.Width(), renderer.Height(), &error) &&
           out.Commit(error);
  platform::cli::OutputFile scratch;
  const char* folder = std::getenv("TMPDIR");
  std::vector<uint8_t> png;
  return scratch.Open(std::string(folder && *folder ? folder : "/tmp") + "/showcapture.png", error) &&
         simhmd::WritePng(scratch.TemporaryPath(), rgba.data(), renderer.Width(), renderer.Height(), &error) &&
         platform::cli::ReadInput(scratch.TemporaryPath(), png, error) && out.Write(png.data(), png.size(), error) &&
         out.Commit(error);
}

int Capture(int argc, char** argv) {
  showcapture::CaptureOptions options;
  std::string error;
  switch (showcapture::ParseCaptureOptions(argc, argv, options, error)) {
    case showcapture::ParseResult::Help:
      std::fputs(platform::cli::HelpText(showcapture::Tool()).c_str(), stdout);
      return platform::cli::kExitDone;
    case showcapture::ParseResult::Version:
      std::printf("%s\n", platform::cli::VersionLine(showcapture::Tool().name).c_str());
      return platform::cli::kExitDone;
    case showcapture::ParseResult::Error:
      return platform::cli::UsageError(showcapture::Tool(), error);
    case showcapture::ParseResult::Run:
      break;
  }
  platform::cli::EndOnInterrupt();
  if (options.output != "-" && !showcapture::CheckWritable(options.output, error)) return Fail(error);
  // Before the slow set-up: a named ffmpeg that is not there is a mistake,
  // while a missing default one only means PNG frames instead of a video.
  if (!options.time && !options.ffmpeg.empty() && !showcapture::ProgramExists(options.ffmpeg))
    return Fail("cannot run " + options.ffmpeg + ": it was not found");
  // The soundtrack's bank is refused before anything is rendered, for a
  // picture too: the same command line must not pass once and fail as a video.
  const std::unique_ptr<synth::bank::CheckedBank> bank = data::OpenToolBank(options.bank, error);
  if (!bank) return Fail(error);
  std::vector<uint8_t> song;
  tools::ReadSongInput("", song, error);
  if (!(error = tools::MissingSongWaves(*bank, song)).empty()) return Fail(error);

  showcapture::ShowRenderer renderer(showcapture::SettingsFrom(options));
  if (!renderer.Create(error)) return CheckValidation(Fail(error));

  if (options.time) {
    std::vector<uint8_t> rgba;
    if (!renderer.Render(float(*options.time), rgba, error)) return CheckValidation(Fail(error));
    if (!WritePicture(options, renderer, rgba, error)) return CheckValidation(Fail(error));
    return CheckValidation(platform::cli::kExitDone);
  }

  CatchStopSignals();
  switch (showcapture::RecordShow(options, renderer, g_stop, error)) {
    case showcapture::RecordOutcome::Done:
      return CheckValidation(platform::cli::kExitDone);
    case showcapture::RecordOutcome::Stopped:
      return CheckValidation(platform::cli::kExitInterrupted);
    case showcapture::RecordOutcome::Failed:
      break;
  }
  return CheckValidation(Fail(error));
}

}  // namespace

int main(int argc, char** argv) {
  return platform::cli::RunGuarded(showcapture::Tool(), [&] { return Capture(argc, argv); });
}

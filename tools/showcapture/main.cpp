// showcapture: the show rendered offline on a fixed clock, as a picture at
// one music time or as a video with its soundtrack.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data/ToolBank.h"
#include "gpu/Gpu.h"
#include "platform/cli/OutputFile.h"
#include "platform/cli/ToolMain.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Files.h"
#include "platform/os/Signals.h"
#include "simhmd/Png.h"
#include "tools/showcapture/CaptureOptions.h"
#include "tools/showcapture/FrameWorkers.h"
#include "tools/showcapture/OutputPaths.h"
#include "tools/showcapture/ShowRenderer.h"
#include "tools/showcapture/ShowVideo.h"
#include "tools/common/BankNames.h"
#include "tools/common/SongInput.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

// The first Ctrl-C finishes the file; a second one means "now": ffmpeg is
// ended too, and the temporary video and soundtrack go with any uncommitted
// output.
void RequestStop(int) {
  if (g_stop) platform::cli::EndInterruptedNow();
  g_stop = 1;
}

int Fail(const std::string& message) { return platform::cli::Fail(showcapture::Tool(), message); }

// With the validation layer on, any message means the pictures cannot be
// trusted, however good they look.
int CheckValidation(int code) {
  const std::vector<std::string> messages = gpu::TakeValidationMessages();
  if (messages.empty()) return code;
  return Fail(std::to_string(messages.size()) + " GPU validation message(s), printed above");
}

bool WritePicture(const showcapture::CaptureOptions& options, const showcapture::ShowRenderer& renderer,
                  const std::vector<uint8_t>& rgba, std::string& error) {
  std::vector<uint8_t> png;
  return simhmd::EncodePng(rgba.data(), renderer.Width(), renderer.Height(), png, &error) &&
         platform::cli::WriteOutput(options.output,
                                    std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error);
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
  // Checked first: with descriptor 1 closed, the first file opened would
  // take its place and the picture would go there.
  if (options.output == "-" && !platform::os::IsOpenDescriptor(1))
    return Fail(std::string("cannot write standard output: ") + std::strerror(EBADF));
  if (!platform::cli::OutputsApart({options.output}, error, {options.bank}))
    return platform::cli::UsageError(showcapture::Tool(), error);
  if (options.output != "-" && !showcapture::CheckWritable(options.output, error)) return Fail(error);
  // Before the slow set-up: a named ffmpeg that is not there is a mistake,
  // while a missing default one only means PNG frames instead of a video.
  if (!options.time && !options.ffmpeg.empty() && !platform::os::ProgramExists(options.ffmpeg))
    return Fail("cannot run " + options.ffmpeg + ": " + platform::os::WhyNoProgram(options.ffmpeg));
  if (!options.time && !showcapture::TryEncoder(options, error)) return Fail(error);
  if (!options.time && options.output != "-") showcapture::RemoveLeftoversOf(options.output);
  // The soundtrack's bank is refused before anything is rendered, for a
  // picture too: the same command line must not pass once and fail as a video.
  const std::unique_ptr<synth::bank::CheckedBank> bank = data::OpenToolBank(options.bank, error);
  if (!bank) return Fail(error);
  std::vector<uint8_t> song;
  tools::ReadSongInput("", song, error);
  if (!(error = tools::MissingSongWaves(*bank, song)).empty()) return Fail(error);

  // A video's renderers share the cores, the first one too; a picture's one
  // renderer takes them all.
  const showcapture::WorkerPlan plan = showcapture::PlanWorkers(uint64_t(options.width) * options.height, options.jobs);
  if (!options.time) showcapture::ShareRasterThreads(plan);
  showcapture::ShowRenderer renderer(showcapture::SettingsFrom(options));
  if (!renderer.Create(error)) return CheckValidation(Fail(error));

  if (options.time) {
    std::vector<uint8_t> rgba;
    if (!renderer.Render(float(*options.time), rgba, error)) return CheckValidation(Fail(error));
    if (!WritePicture(options, renderer, rgba, error)) return CheckValidation(Fail(error));
    return CheckValidation(platform::cli::kExitDone);
  }

  platform::os::OnStopSignals(RequestStop, platform::os::StopRepeat::kEveryTime);
  switch (showcapture::RecordShow(options, plan, renderer, g_stop, error)) {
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
  platform::os::UseBinaryStandardStreams();
  return platform::cli::RunGuarded(showcapture::Tool(), [&] { return Capture(argc, argv); });
}

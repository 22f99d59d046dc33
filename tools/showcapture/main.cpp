// showcapture: the show rendered offline on a fixed clock, as a picture at
// one music time or as a video with its soundtrack.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/hmd/Png.h"
#include "tools/showcapture/CaptureOptions.h"
#include "tools/showcapture/FfmpegPipe.h"
#include "tools/showcapture/OutputPaths.h"
#include "tools/showcapture/ShowRenderer.h"
#include "tools/showcapture/ShowVideo.h"

namespace {

constexpr int kFailed = 1;
constexpr int kBadArguments = 2;
constexpr int kStopped = 130;

volatile std::sig_atomic_t g_stop = 0;

// The first Ctrl-C finishes the file; a second one means "now".
void RequestStop(int signal) {
  if (g_stop) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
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

int Fail(const std::string& message, int code = kFailed) {
  std::fprintf(stderr, "showcapture: %s\n", message.c_str());
  return code;
}

// With the validation layer on, any message means the pictures cannot be
// trusted, however good they look.
int CheckValidation(int code) {
  const std::vector<std::string> messages = gpu::TakeValidationMessages();
  if (messages.empty()) return code;
  return Fail(std::to_string(messages.size()) + " GPU validation message(s), printed above");
}

}  // namespace

int main(int argc, char** argv) {
  showcapture::CaptureOptions options;
  std::string error;
  switch (showcapture::ParseCaptureOptions(argc, argv, options, error)) {
    case showcapture::ParseResult::Help:
      std::fputs(showcapture::UsageText(), stdout);
      return 0;
    case showcapture::ParseResult::Error:
      return Fail(error, kBadArguments);
    case showcapture::ParseResult::Run:
      break;
  }
  if (!showcapture::CheckWritable(options.output, error)) return Fail(error);
  // Before the slow set-up: a named ffmpeg that is not there is a mistake,
  // while a missing default one only means PNG frames instead of a video.
  if (!options.time && !options.ffmpeg.empty() && !showcapture::ProgramExists(options.ffmpeg))
    return Fail("cannot run " + options.ffmpeg + ": it was not found");

  showcapture::ShowRenderer renderer(showcapture::SettingsFrom(options));
  if (!renderer.Create(error)) return CheckValidation(Fail(error));

  if (options.time) {
    std::vector<uint8_t> rgba;
    if (!renderer.Render(float(*options.time), rgba, error)) return CheckValidation(Fail(error));
    if (!hmd::WritePng(options.output, rgba.data(), renderer.Width(), renderer.Height(), &error))
      return CheckValidation(Fail(error));
    return CheckValidation(0);
  }

  CatchStopSignals();
  switch (showcapture::RecordShow(options, renderer, g_stop, error)) {
    case showcapture::RecordOutcome::Done:
      return CheckValidation(0);
    case showcapture::RecordOutcome::Stopped:
      return CheckValidation(kStopped);
    case showcapture::RecordOutcome::Failed:
      break;
  }
  return CheckValidation(Fail(error));
}

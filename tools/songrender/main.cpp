// songrender: renders a song offline into a 16-bit stereo 44100 Hz WAV file.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "data/ToolBank.h"
#include "platform/cli/InputFile.h"
#include "platform/cli/Numbers.h"
#include "platform/cli/OutputFile.h"
#include "platform/cli/ToolMain.h"
#include "synth/OfflineRender.h"
#include "tools/common/BankNames.h"
#include "tools/common/SongInput.h"
#include "synth/ShowLength.h"
#include "synth/SampleRate.h"

namespace {

// Turns song bytes into a WAV stream in one forward pass. Run settles the options, loads song and
// bank, opens the output, writes the header, then lets RenderSong push sample blocks through a
// lambda that tracks the peak and writes the bytes. Commit comes last, after the render and the
// final missing-wave check have succeeded. DrawProgress and PeakText only format what goes to
// stderr.
const platform::cli::ToolInfo kTool{"songrender",
                                    "[SONGFILE] -o OUT.wav [--seconds S] [--step N] [--bank FILE | --no-bank]",
                                    "Renders a song offline, as the audio thread plays it, into a 16-bit\n"
                                    "stereo 44100 Hz WAV file. SONGFILE is raw song bytes (- reads standard\n"
                                    "input); without it, the embedded song. -o - writes standard output.",
                                    {
                                        {"out", 'o', "OUT.wav", "the WAV file to write"},
                                        {"seconds", 0, "S", "length to render, 0 to 3600 (default 82)"},
                                        {"step", 0, "N",
                                         "frames asked for per step, 1..44100 (default 132, as the\n"
                                         "live audio thread asks every 3 ms)"},
                                        {"bank", 0, "FILE",
                                         "bank file the sampled machines read their waves from\n"
                                         "(default: $VELL_BANK's file or the bank built into\n"
                                         "the program); it must hold every wave the song names"},
                                        {"no-bank", 0, "", "no bank: the sampled machines stay silent"},
                                    },
                                    {{"bank", "no-bank"}},
                                    "A summary line on stderr gives the length and the peak level."};

void DrawProgress(double fraction) {
  constexpr int kWidth = 40;
  // A fraction of 0.5 gives 20 marks and 20 dots. The fraction must stay within 0 to 1, since a
  // negative count cast to size_t becomes huge.
  int filled = int(fraction * kWidth);
  std::string bar(size_t(filled), '#');
  bar.append(size_t(kWidth - filled), '.');
  // The carriage return redraws over the same line. Bar and percentage keep a fixed width, so no
  // remains of the previous drawing show.
  std::fprintf(stderr, "\rsongrender [%s] %3d%%", bar.c_str(), int(fraction * 100.0));
  // The line is ended only at completion, so the summary that follows starts on a fresh line.
  if (fraction >= 1.0) std::fputc('\n', stderr);
  std::fflush(stderr);
}

std::string PeakText(int peak) {
  // Handled apart because the logarithm of zero is minus infinity.
  if (peak == 0) return "peak -inf dBFS (silent)";
  char text[48];
  // Full scale is 32768, so a peak of 16384 prints as -6.0 and 32768 as 0.0.
  std::snprintf(text, sizeof text, "peak %.1f dBFS", 20.0 * std::log10(peak / 32768.0));
  return text;
}

int Run(const platform::cli::Arguments& args) {
  const auto& inputs = args.Positional();
  if (inputs.size() > 1) return platform::cli::UsageError(kTool, "more than one song given");
  const std::string input = inputs.empty() ? std::string() : inputs[0];
  const std::string output = args.Value("out");
  if (output.empty()) return platform::cli::UsageError(kTool, "no output given: -o OUT.wav");
  if (std::string apart; !platform::cli::OutputsApart({output}, apart, {input, args.Value("bank")}))
    return platform::cli::UsageError(kTool, apart);
  double seconds = synth::kShowLength;
  if (args.Has("seconds")) {
    const std::string text = args.Value("seconds");
    // The range tests run only once parsing has succeeded. Without the option, the default set
    // above stands.
    if (!platform::cli::ReadNumber(text, seconds) || seconds < 0 || seconds > 3600)
      return platform::cli::UsageError(kTool, "--seconds: '" + text + "' is not a length from 0 to 3600");
  }
  uint64_t step = synth::kLiveFramesPerStep;
  if (args.Has("step")) {
    const std::string text = args.Value("step");
    // The upper limit goes to the parser, while zero has to be refused separately here.
    if (platform::cli::ReadWholeNumber(text, synth::Synthesizer::kMaxBlockFrames, step) !=
            platform::cli::WholeNumber::Ok ||
        step < 1)
      return platform::cli::UsageError(kTool, "--step: '" + text + "' is not a frame count from 1 to " +
                                                  std::to_string(synth::Synthesizer::kMaxBlockFrames));
  }

  std::vector<uint8_t> song;
  std::string error;
  if (!tools::ReadSongInput(input, song, error)) return platform::cli::Fail(kTool, error);
  std::unique_ptr<synth::bank::CheckedBank> bank;
  // With --no-bank the pointer stays null, and each later use of the bank has to allow for that.
  if (!args.Has("no-bank") && !(bank = data::OpenToolBank(args.Value("bank"), error)))
    return platform::cli::Fail(kTool, error);
  if (bank && !(error = tools::MissingSongWaves(*bank, song)).empty()) return platform::cli::Fail(kTool, error);
  // Opened before the render, so a name that cannot be written costs nothing.
  platform::cli::OutputFile out;
  if (!out.Open(output, error)) return platform::cli::Fail(kTool, error);

  synth::OfflineRenderOptions options;
  options.seconds = seconds;
  options.framesPerStep = int32_t(step);
  // This is a borrowed pointer: the unique_ptr keeps ownership and must outlive the render.
  options.bank = bank.get();
  // Progress is drawn only on a terminal, so a redirected stderr does not fill up with carriage
  // returns.
  if (isatty(STDERR_FILENO)) options.progress = DrawProgress;

  // The samples go to the file as they are rendered: an hour of music never
  // has to fit in memory.
  const size_t frames = synth::RenderFrames(options);
  // The frame count is known before rendering, so the header can go first and the output never
  // needs seeking back, which suits standard output.
  const std::vector<uint8_t> header = synth::Wav16Header(frames);
  if (!out.Write(header.data(), header.size(), error)) return platform::cli::Fail(kTool, error);
  int peak = 0;
  std::vector<uint8_t> bytes;
  std::string writeError;
  // Here count is the number of 16-bit values, not bytes. Write failures go into their own string,
  // so that they can be told apart from errors in the song.
  auto write = [&](const int16_t* samples, size_t count) {
    bytes.resize(count * 2);
    for (size_t i = 0; i < count; ++i) {
      // Widening to int lets -32768 count as 32768, which int16_t cannot hold.
      peak = std::max(peak, std::abs(int(samples[i])));
      // Low byte first, as WAV requires, whatever the host's byte order: -2 is 0xFFFE and is
      // stored as FE, FF.
      bytes[2 * i] = uint8_t(uint16_t(samples[i]) & 0xff);
      bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    return out.Write(bytes.data(), bytes.size(), writeError);
  };
  const std::string songName = tools::SongInputName(input);
  // A filled writeError means the output failed, so the song's name is left out of that message.
  if (!synth::RenderSong(song.data(), song.size(), options, write, error))
    return platform::cli::Fail(kTool, writeError.empty() ? songName + ": " + error : writeError);
  // A wave read in vain that the check above did not foresee still fails the run.
  if (bank && !bank->MissingMessage().empty()) return platform::cli::Fail(kTool, bank->MissingMessage());
  if (!out.Commit(error)) return platform::cli::Fail(kTool, error);
  // The summary uses stderr because standard output may be carrying the WAV data. The cast keeps
  // fractions: 66150 frames at 44100 Hz print as 1.5 s.
  std::fprintf(stderr, "wrote %s: %.1f s, %s\n", out.Describe().c_str(), double(frames) / synth::kSampleRate,
               PeakText(peak).c_str());
  return platform::cli::kExitDone;
}

}  // namespace

int main(int argc, char** argv) { return platform::cli::RunTool(kTool, argc, argv, Run); }

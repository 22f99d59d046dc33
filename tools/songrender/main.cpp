// songrender: renders a song offline into a 16-bit stereo 44100 Hz WAV file.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "data/SongData.h"
#include "platform/bank/SynthBank.h"
#include "synth/OfflineRender.h"
#include "synth/SongFile.h"

namespace {

const char* kUsage =
    "usage: songrender [SONGFILE] -o OUT.wav [--seconds S] [--step FRAMES] [--bank FILE | --no-bank]\n"
    "\n"
    "Renders a song offline, as the audio thread plays it, into a 16-bit\n"
    "stereo 44100 Hz WAV file.\n"
    "  SONGFILE     raw song bytes; without it, the embedded song\n"
    "  -o OUT.wav   the WAV file to write\n"
    "  --seconds S  length to render (default 82)\n"
    "  --step N     frames asked for per step, 1..44100 (default 132, as the\n"
    "               live audio thread asks every 3 ms)\n"
    "  --bank FILE  bank file the sampled machines read their waves from\n"
    "               (default: the program's bank: $VELL_BANK's file or the\n"
    "               bank built into the program)\n"
    "  --no-bank    no bank: the sampled machines stay silent\n"
    "  -h, --help   show this help\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "songrender: %s\n", message.c_str());
  return 1;
}

void DrawProgress(double fraction) {
  constexpr int kWidth = 40;
  int filled = int(fraction * kWidth);
  std::string bar(size_t(filled), '#');
  bar.append(size_t(kWidth - filled), '.');
  std::fprintf(stderr, "\rsongrender [%s] %3d%%", bar.c_str(), int(fraction * 100.0));
  if (fraction >= 1.0) std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, bank;
  bool noBank = false;
  double seconds = 82.0;
  long step = synth::kLiveFramesPerStep;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    bool takesValue = arg == "-o" || arg == "--seconds" || arg == "--bank" || arg == "--step";
    if (takesValue && i + 1 >= argc) return Fail(arg + " needs a value");
    if (arg == "-o") {
      output = argv[++i];
    } else if (arg == "--bank") {
      bank = argv[++i];
    } else if (arg == "--no-bank") {
      noBank = true;
    } else if (arg == "--seconds") {
      char* end = nullptr;
      seconds = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 3600)
        return Fail(std::string("--seconds: '") + argv[i] + "' is not a length from 0 to 3600");
    } else if (arg == "--step") {
      char* end = nullptr;
      step = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || step < 1 || step > 44100)
        return Fail(std::string("--step: '") + argv[i] + "' is not a frame count from 1 to 44100");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option " + arg + "\n" + kUsage);
    } else if (input.empty()) {
      input = arg;
    } else {
      return Fail("more than one song given");
    }
  }
  if (output.empty()) return Fail(std::string("no output given\n") + kUsage);

  std::vector<uint8_t> song;
  std::string error;
  if (!synth::ReadSongOrFallback(input, vell_data::SongData, vell_data::SongDataLength, song, error))
    return Fail(error);

  std::unique_ptr<synth::BankWaveReader> bankReader;
  if (!bank.empty()) {
    platform::BankReader file = platform::BankReader::OpenFile(bank);
    if (!file.IsOpen()) return Fail("--bank: " + file.Error());
    bankReader = std::make_unique<platform::BankFileSynthBank>(std::move(file));
  } else if (!noBank) {
    bankReader = std::make_unique<platform::SynthBank>();
  }
  synth::OfflineRenderOptions options;
  options.seconds = seconds;
  options.framesPerStep = int32_t(step);
  options.bank = bankReader.get();
  if (isatty(STDERR_FILENO)) options.progress = DrawProgress;

  std::vector<int16_t> pcm;
  if (!synth::RenderSong(song.data(), song.size(), options, pcm, error))
    return Fail((input.empty() ? std::string("embedded song") : input) + ": " + error);
  std::vector<uint8_t> wav = synth::EncodeWav16(pcm);
  if (!synth::WriteFileBytes(output, wav.data(), wav.size(), error)) return Fail(error);
  return 0;
}

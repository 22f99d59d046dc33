// Helper of the songrender test: compiles a song text whose granular
// headers name waves of the program's bank into song bytes, and checks the
// WAV file songrender made from them.
//   song_bytes TEXT OUT.song
//   song_bytes --check OUT.wav
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/ProgramBank.h"
#include "synth/bank/SynthBank.h"
#include "synth/SongText.h"

namespace {

std::string Read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 16-bit stereo WAV as songrender writes it: heard, and nowhere clipped.
int Check(const char* path) {
  const std::string wav = Read(path);
  const size_t data = wav.find("data");
  if (wav.size() < 44 || wav.compare(0, 4, "RIFF") || data == std::string::npos) {
    std::fprintf(stderr, "%s is not a WAV file\n", path);
    return 1;
  }
  double energy = 0;
  size_t count = 0, clipped = 0;
  for (size_t at = data + 8; at + 1 < wav.size(); at += 2, ++count) {
    const int16_t s = int16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8);
    energy += double(s) * s;
    clipped += s == 32767 || s == -32768;
  }
  const double rms = count ? std::sqrt(energy / count) : 0;
  std::printf("%zu samples, rms %.0f, %zu clipped\n", count, rms, clipped);
  return rms > 300 && clipped == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--check") return Check(argv[2]);
  if (argc != 3) {
    std::fprintf(stderr, "usage: song_bytes TEXT OUT.song | song_bytes --check OUT.wav\n");
    return 2;
  }
  const synth::SongSymbols symbols = data::ProgramBankSongSymbols();
  std::vector<uint8_t> song;
  std::string error;
  if (!synth::CompileSongText(Read(argv[1]), song, error, &symbols)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(song.data()), song.size());
  return 0;
}

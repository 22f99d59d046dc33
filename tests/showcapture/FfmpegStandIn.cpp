// A stand-in for ffmpeg that tells what it was given: it reads its standard
// input to the end and writes, into the file its last argument names (where
// ffmpeg writes the video), the byte count, the size of the second input
// (the soundtrack) and every argument, one a line:
//
//   bytes 27648
//   audio 17684
//   arg -hide_banner
//   ...
//
// Like ffmpeg it holds the output open from the start. With
// FFMPEG_STAND_IN_FAIL set it gives up as an encoder that lacks a codec
// would: after the first kilobyte it writes half a report, says "no such
// codec" and exits with 3. FFMPEG_STAND_IN_LINGER=S makes it take S seconds
// to finish once its input has ended.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Files.h"

int main(int argc, char** argv) {
  platform::os::UseBinaryStandardStreams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fprintf(stderr, "stand-in: no output named\n");
    return 2;
  }
  // The inputs and the output are opened at the start and held, as ffmpeg
  // holds them.
  std::FILE* sound = nullptr;
  for (size_t i = 0, inputs = 0; i + 1 < args.size() && !sound; ++i)
    if (args[i] == "-i" && ++inputs == 2) sound = std::fopen(args[i + 1].c_str(), "rb");
  std::FILE* out = std::fopen(args.back().c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "stand-in: cannot write %s\n", args.back().c_str());
    return 1;
  }
  const bool fail = std::getenv("FFMPEG_STAND_IN_FAIL") != nullptr;
  unsigned long long bytes = 0;
  char buffer[1 << 16];
  for (size_t n; (n = std::fread(buffer, 1, fail && bytes >= 1024 ? 0 : sizeof buffer, stdin)) > 0;) bytes += n;
  long audio = -1;
  if (sound) {
    std::fseek(sound, 0, SEEK_END);
    audio = std::ftell(sound);
  }
  if (const char* linger = std::getenv("FFMPEG_STAND_IN_LINGER"))
    std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(linger)));
  std::fprintf(out, "bytes %llu\n", bytes);
  if (fail) {
    std::fclose(out);
    std::fprintf(stderr, "no such codec\n");
    return 3;
  }
  std::fprintf(out, "audio %ld\n", audio);
  for (const std::string& a : args) std::fprintf(out, "arg %s\n", a.c_str());
  if (sound) std::fclose(sound);
  return std::fclose(out) == 0 ? 0 : 1;
}

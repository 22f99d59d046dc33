// A stand-in for ffmpeg that tells what it was given: it reads its standard
// input to the end and writes, into the file its last argument names (where
// ffmpeg writes the video), the pixel bytes of the frames (the payloads of
// the Matroska stream's blocks; every byte when the input is no such
// stream), the number of frames, the size of the second input (the
// soundtrack) and every argument, one a line:
//
//   bytes 27648
//   frames 3
//   audio 17684
//   arg -hide_banner
//   ...
//
// Like ffmpeg it holds the output open from the start; an output "-" (a
// trial of the encoder) gets no report. With FFMPEG_STAND_IN_FAIL set it
// gives up as an encoder that lacks a codec would: after the first kilobyte
// it writes half a report, says "no such codec" and exits with 3.
// FFMPEG_STAND_IN_LINGER=S makes it take S seconds to finish once its input
// has ended.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Files.h"

namespace {

// Counts what arrives as a Matroska stream: the elements inside the segment
// and its clusters are read one by one, and a block's bytes after its
// four-byte header are a frame's pixels.
class StreamCounter {
 public:
  void Take(const unsigned char* data, size_t size) {
    for (size_t i = 0; i < size;) {
      if (skip_ > 0) {
        const size_t n = size_t(std::min<unsigned long long>(skip_, size - i));
        if (inBlock_) pixels += n - std::min<size_t>(n, blockHead_);
        blockHead_ -= std::min<size_t>(n, blockHead_);
        skip_ -= n;
        i += n;
        continue;
      }
      inBlock_ = false;
      head_.push_back(data[i++]);
      ReadHead();
    }
  }
  // Whether the input began as a Matroska stream does.
  bool IsStream() const { return stream_; }

  unsigned long long pixels = 0, frames = 0;

 private:
  // The length of a number whose first byte is `b`, by its leading zeros.
  static size_t Length(unsigned char b) {
    size_t n = 1;
    for (unsigned char mask = 0x80; mask && !(b & mask); mask >>= 1) ++n;
    return n;
  }
  void ReadHead() {
    const size_t idLength = Length(head_[0]);
    if (head_.size() < idLength + 1) return;
    const size_t sizeLength = Length(head_[idLength]);
    if (head_.size() < idLength + sizeLength) return;
    unsigned long id = 0;
    for (size_t k = 0; k < idLength; ++k) id = id << 8 | head_[k];
    unsigned long long size = head_[idLength] & (0xFF >> sizeLength);
    for (size_t k = 1; k < sizeLength; ++k) size = size << 8 | head_[idLength + k];
    head_.clear();
    if (!started_) {
      started_ = true;
      stream_ = id == 0x1A45DFA3;
    }
    if (id == 0x18538067 || id == 0x1F43B675) return;  // segment, cluster: read inside
    skip_ = size;
    if (id == 0xA3) {  // a block: track, time and flags, then pixels
      ++frames;
      blockHead_ = 4;
      inBlock_ = true;
    }
  }

  std::vector<unsigned char> head_;
  unsigned long long skip_ = 0;
  size_t blockHead_ = 0;
  bool inBlock_ = false, started_ = false, stream_ = false;
};

}  // namespace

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
  if (args.back() == "-") return 0;
  std::FILE* out = std::fopen(args.back().c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "stand-in: cannot write %s\n", args.back().c_str());
    return 1;
  }
  const bool fail = std::getenv("FFMPEG_STAND_IN_FAIL") != nullptr;
  unsigned long long bytes = 0;
  StreamCounter stream;
  unsigned char buffer[1 << 16];
  for (size_t n; (n = std::fread(buffer, 1, fail && bytes >= 1024 ? 0 : sizeof buffer, stdin)) > 0;) {
    bytes += n;
    stream.Take(buffer, n);
  }
  long audio = -1;
  if (sound) {
    std::fseek(sound, 0, SEEK_END);
    audio = std::ftell(sound);
  }
  if (const char* linger = std::getenv("FFMPEG_STAND_IN_LINGER"))
    std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(linger)));
  std::fprintf(out, "bytes %llu\n", stream.IsStream() ? stream.pixels : bytes);
  if (stream.IsStream()) std::fprintf(out, "frames %llu\n", stream.frames);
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

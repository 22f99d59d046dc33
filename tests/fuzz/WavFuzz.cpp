// bankc's reader of the .wav files a bank is built from: any bytes either
// give 16-bit mono samples that lie inside the file or a message naming it,
// and the same bytes read the same way twice.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/bankc/WavFile.h"

namespace {

const std::string& ScratchPath() {
  static const std::string path = "/tmp/vell-wav-fuzz-" + std::to_string(::getpid()) + ".wav";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  FUZZ_EXPECT(f != nullptr, "the scratch wave file opens");
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::vector<int16_t> samples, again;
  uint32_t rate = 0, rateAgain = 0;
  std::string error, errorAgain;
  const bool read = bankc::ReadWav(ScratchPath(), samples, rate, error);
  const bool readAgain = bankc::ReadWav(ScratchPath(), again, rateAgain, errorAgain);
  FUZZ_EXPECT(read == readAgain && samples == again && error == errorAgain, "a file reads the same every time");
  if (!read) {
    FUZZ_EXPECT(error.rfind(ScratchPath(), 0) == 0, "a refusal names the file");
    return 0;
  }
  FUZZ_EXPECT(size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0,
              "only a RIFF WAVE file gives samples");
  // 12 bytes of file header and 8 of the data chunk's come before them.
  FUZZ_EXPECT(samples.size() * 2 + 20 <= size, "the samples lie inside the file");
  // Every sample is two bytes of the file, little-endian, in order.
  const int16_t first = samples.empty() ? 0 : samples[0];
  bool found = samples.empty();
  for (size_t at = 20; !found && at + samples.size() * 2 <= size; ++at)
    found = int16_t(data[at] | data[at + 1] << 8) == first &&
            std::memcmp(samples.data(), data + at, samples.size() * 2) == 0;
  FUZZ_EXPECT(found, "the samples are the file's bytes as they stand");
  return 0;
}

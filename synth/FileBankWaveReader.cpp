/*
 * Reads one wave from a bank file: a 4-byte little-endian byte count at the given offset, then
 * that many bytes of 16-bit little-endian samples. Each call opens and closes the file itself, and
 * on failure the output is left empty.
 */
#include "synth/FileBankWaveReader.h"

#include <cstdio>

namespace synth {

bool FileBankWaveReader::ReadWave(uint32_t offset, std::vector<int16_t>& samples) const {
  samples.clear();
  FILE* f = std::fopen(path_.c_str(), "rb");
  if (!f) return false;
  bool ok = false;
  uint8_t count[4];
  if (std::fseek(f, long(offset), SEEK_SET) == 0 && std::fread(count, 1, 4, f) == 4) {
    uint32_t bytes = uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 |
                     uint32_t(count[3]) << 24;
    // The count comes from the file: check it against what the file holds
    // before sizing a buffer by it.
    long here = std::ftell(f);
    if (std::fseek(f, 0, SEEK_END) == 0) {
      long end = std::ftell(f);
      if (here >= 0 && end >= here && uint64_t(end - here) >= bytes &&
          std::fseek(f, here, SEEK_SET) == 0) {
        std::vector<uint8_t> raw(bytes);
        // A count of 0 also succeeds, so the result, not an empty vector, tells failure.
        if (std::fread(raw.data(), 1, bytes, f) == bytes) {
          // An odd count loses its last byte: 7 bytes give 3 samples.
          samples.resize(bytes / 2);
          for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(uint16_t(raw[2 * i] | raw[2 * i + 1] << 8));
          ok = true;
        }
      }
    }
  }
  std::fclose(f);
  return ok;
}

}  // namespace synth

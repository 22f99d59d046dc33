/*
 * Checks the RIFF and WAVE tags, then walks the chunks, remembering the fields of "fmt " until the
 * first "data" chunk settles the result. Other chunks are skipped by their size.
 */
#include "tools/bankc/WavFile.h"

#include "synth/bank/BankReader.h"
#include "platform/cli/InputFile.h"

namespace bankc {

bool ReadWav(const std::string& path, std::vector<int16_t>& samples, uint32_t& sampleRate, std::string& error) {
  // Read whole, then walked with the bank's bounds-checked reader: a wave is
  // small, and a missing one is then reported as the file it is.
  std::vector<uint8_t> whole;
  if (!platform::cli::ReadInput(path, whole, error)) return false;
  const synth::bank::BankReader file = synth::bank::BankReader::FromMemory(whole);
  char riff[4], form[4];
  if (!file.Read(0, riff, 4) || !file.Read(8, form, 4) || std::string(riff, 4) != "RIFF" ||
      std::string(form, 4) != "WAVE") {
    error = path + " is not a .wav file";
    return false;
  }
  // The zeros make a data chunk that comes before any usable "fmt " fail the format check.
  uint16_t format = 0, channels = 0, bits = 0;
  // The position is 64-bit, so adding a chunk size near 4 GiB cannot wrap it back into the file.
  for (uint64_t at = 12; at + 8 <= file.Size();) {
    char id[4];
    uint32_t size = 0;
    if (!file.Read(at, id, 4) || !file.ReadU32(at + 4, size)) break;
    const std::string name(id, 4);
    if (name == "fmt " && size >= 16) {
      file.ReadU16(at + 8, format);
      file.ReadU16(at + 10, channels);
      file.ReadU32(at + 12, sampleRate);
      file.ReadU16(at + 22, bits);
    } else if (name == "data") {
      if (format != 1 || channels != 1 || bits != 16) {
        error = path + ": only 16-bit mono PCM waves go into the bank";
        return false;
      }
      // Checked before the buffer is allocated, so a false size cannot request gigabytes.
      if (!file.Holds(at + 8, size)) {
        error = path + ": data chunk runs past the end of the file";
        return false;
      }
      // An odd last byte is half a sample and is dropped: 5 bytes give 2 samples.
      std::vector<uint8_t> bytes(size - size % 2);
      if (!file.Read(at + 8, bytes.data(), bytes.size())) {
        error = path + ": cannot read the data chunk";
        return false;
      }
      samples.resize(bytes.size() / 2);
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
      return true;
    }
    // Odd bodies are followed by a pad byte: size 5 advances 8 + 5 + 1 = 14.
    at += 8 + uint64_t(size) + (size & 1);
  }
  error = path + " has no data chunk";
  return false;
}

}  // namespace bankc

#include "synth/machines/GsmSampleSlot.h"

#include <algorithm>

namespace synth {

namespace {

constexpr size_t kBlockBytes = 65;
constexpr size_t kBlockSamples = 320;

// Constant-initialised, so a decoder installed by another file's static
// initialiser is never overwritten by this one's.
GsmBlockDecoder installedDecoder = nullptr;

std::string Hex16(uint16_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) s += digits[(v >> shift) & 15];
  return s;
}

}  // namespace

void InstallGsmDecoder(GsmBlockDecoder decoder) { installedDecoder = decoder; }
GsmBlockDecoder InstalledGsmDecoder() { return installedDecoder; }

void GsmSampleSlot::Clear() {
  pcm_.clear();
  decodedBytes_ = 0;
  compressedSize_ = 0;
  format_ = GsmWaveFormat{};
}

std::string GsmSampleSlot::Load(const GsmWaveFormat& format, const uint8_t* data, uint32_t size,
                                uint32_t decodedSamples) {
  Clear();
  format_ = format;
  compressedSize_ = size;
  if (format.formatTag != GsmWaveFormat::kGsm610Tag)
    return "format tag " + Hex16(format.formatTag) + " is not GSM 6.10 (0x0031)";
  if (format.blockAlign != kBlockBytes || format.samplesPerBlock != kBlockSamples)
    return "GSM framing of " + std::to_string(format.blockAlign) + "-byte blocks of " +
           std::to_string(format.samplesPerBlock) + " samples is not the 65/320 WAV49 framing";
  // Wave files keep chunks at even lengths, so data copied from one may
  // carry a single pad byte after its last block; anything else that does
  // not fill a block means the data was cut short.
  const uint32_t remainder = size % kBlockBytes;
  const bool padByte = remainder == 1 && size % 2 == 0;
  if (remainder != 0 && !padByte) return "compressed size " + std::to_string(size) + " ends inside a 65-byte block";
  GsmBlockDecoder decoder = InstalledGsmDecoder();
  if (!decoder) return "no GSM decoder is installed";

  const size_t blocks = size / kBlockBytes;
  // The data cannot yield more than its blocks hold, so a larger declared
  // count would only reserve silence.
  const size_t capacity = std::min<size_t>(decodedSamples, blocks * kBlockSamples);
  if (capacity == 0) return {};
  pcm_.assign(capacity, 0);
  const size_t produced = std::min(capacity, decoder(data, blocks, pcm_.data(), capacity));
  decodedBytes_ = static_cast<uint32_t>(produced * 2);
  if (produced < capacity)
    return "decoder stopped after " + std::to_string(produced) + " of " + std::to_string(capacity) + " samples";
  return {};
}

}  // namespace synth

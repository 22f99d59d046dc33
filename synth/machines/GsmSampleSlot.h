// One sample of the GSM sampler: the 16-bit mono PCM an entry's GSM 06.10
// data decodes to.
//
// The codec itself is a platform service. This file only declares the seam
// it plugs into, so the sampler stays plain logic: linking vell_gsm installs
// a decoder before main runs; without one every slot is silent and says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "synth/BlockHeaders.h"

namespace synth {

// Decodes `blockCount` whole 65-byte WAV49 blocks into at most `maxSamples`
// samples of `out`; returns how many samples it wrote.
using GsmBlockDecoder = size_t (*)(const uint8_t* blocks, size_t blockCount, int16_t* out, size_t maxSamples);

void InstallGsmDecoder(GsmBlockDecoder decoder);
GsmBlockDecoder InstalledGsmDecoder();

class GsmSampleSlot {
 public:
  // Decodes `size` compressed bytes described by `format`, keeping at most
  // `decodedSamples` samples. Returns an empty string on success, otherwise
  // why the slot stays silent.
  std::string Load(const GsmWaveFormat& format, const uint8_t* data, uint32_t size, uint32_t decodedSamples);

  void Clear();

  bool HasPcm() const { return !pcm_.empty(); }
  const int16_t* Pcm() const { return pcm_.data(); }
  // Bytes of PCM the decoder produced; the voices play DecodedBytes() / 2 samples.
  uint32_t DecodedBytes() const { return decodedBytes_; }
  uint32_t CompressedSize() const { return compressedSize_; }
  const GsmWaveFormat& Format() const { return format_; }

 private:
  std::vector<int16_t> pcm_;
  uint32_t decodedBytes_ = 0;
  uint32_t compressedSize_ = 0;
  GsmWaveFormat format_;
};

}  // namespace synth

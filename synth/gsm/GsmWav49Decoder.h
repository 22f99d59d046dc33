// GSM 06.10 full-rate decoding for samples stored in the WAV49 framing:
// 65-byte blocks, each holding two 160-sample frames packed as a 33-byte and
// a 32-byte half. No libgsm type appears here, so callers stay free of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace synth::gsm {

constexpr size_t kGsmWav49BlockBytes = 65;
constexpr size_t kGsmWav49BlockSamples = 320;

// Decodes `blockCount` whole blocks from `blocks` into `out`, writing at most
// `maxSamples` samples. Decoding stops early at a frame the codec rejects.
// Returns the number of samples written.
size_t DecodeGsmWav49(const uint8_t* blocks, size_t blockCount, int16_t* out, size_t maxSamples);

}  // namespace synth::gsm

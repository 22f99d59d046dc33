#include "synth/gsm/GsmWav49Decoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <gsm.h>
}

namespace synth::gsm {

namespace {

// Owns one codec state; the WAV49 halves must pass through the same state in
// order, because the second half carries a nibble the first one started.
class GsmState {
 public:
  GsmState() : handle_(gsm_create()) {
    if (handle_) {
      int on = 1;
      gsm_option(handle_, GSM_OPT_WAV49, &on);
    }
  }
  ~GsmState() {
    if (handle_) gsm_destroy(handle_);
  }
  GsmState(const GsmState&) = delete;
  GsmState& operator=(const GsmState&) = delete;

  bool Valid() const { return handle_ != nullptr; }
  bool DecodeFrame(const uint8_t* bytes, gsm_signal* frame) {
    // gsm_decode only reads its input; the cast satisfies the C prototype.
    return gsm_decode(handle_, const_cast<gsm_byte*>(bytes), frame) == 0;
  }

 private:
  ::gsm handle_;
};

}  // namespace

size_t DecodeGsmWav49(const uint8_t* blocks, size_t blockCount, int16_t* out, size_t maxSamples) {
  GsmState state;
  if (!state.Valid() || !blocks || !out) return 0;
  constexpr size_t kFrameSamples = kGsmWav49BlockSamples / 2;
  constexpr size_t kFirstHalfBytes = 33;
  size_t written = 0;
  gsm_signal frame[kFrameSamples];
  for (size_t b = 0; b < blockCount && written < maxSamples; ++b) {
    const uint8_t* block = blocks + b * kGsmWav49BlockBytes;
    for (const uint8_t* half : {block, block + kFirstHalfBytes}) {
      if (written >= maxSamples) break;
      if (!state.DecodeFrame(half, frame)) return written;
      const size_t take = std::min(kFrameSamples, maxSamples - written);
      std::memcpy(out + written, frame, take * sizeof(int16_t));
      written += take;
    }
  }
  return written;
}

}  // namespace synth::gsm

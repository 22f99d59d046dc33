#include "synth/OfflineRender.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "synth/Bytes.h"
#include "synth/SampleRate.h"

namespace synth {

bool RenderSong(const uint8_t* song, size_t size, const OfflineRenderOptions& options, std::vector<int16_t>& pcm,
                std::string& error) {
  auto synthesizer = std::make_unique<Synthesizer>();
  synthesizer->SetBankWaveReader(options.bank);
  platform::Random fresh;
  if (!synthesizer->LoadSong(song, size, options.random ? *options.random : fresh, &error, options.creator))
    return false;
  synthesizer->AllocateMixBuffers();

  double seconds = std::isfinite(options.seconds) ? std::max(0.0, options.seconds) : 0.0;
  size_t total = size_t(std::llround(seconds * kSampleRate));
  const double from = std::isfinite(options.startSeconds) ? std::max(0.0, options.startSeconds) : 0.0;
  const int64_t skipped = std::llround(from * kSampleRate);
  pcm.assign(total * 2, 0);

  std::thread renderer([&] {
    std::vector<float> block(size_t(2) * Synthesizer::kMaxBlockFrames);
    // Rendered on this thread too, as the audio thread does before it plays.
    if (skipped > 0) RenderSilently(*synthesizer, skipped, options.framesPerStep, block.data());
    size_t done = 0;
    size_t reported = 0;
    RenderStepped(*synthesizer, int64_t(total), options.framesPerStep, block.data(), [&](const float* b, int32_t n) {
      synthesizer->ConvertToPcm16(b, pcm.data() + done * 2, 2 * n);
      done += size_t(n);
      if (options.progress && (done - reported >= size_t(kSampleRate) || done == total)) {
        reported = done;
        options.progress(double(done) / double(total));
      }
    });
  });
  renderer.join();
  return true;
}

std::vector<uint8_t> EncodeWav16(const std::vector<int16_t>& pcm) {
  uint32_t dataBytes = uint32_t(pcm.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  auto text = [&](const char* s) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(s[i]));
  };
  auto u32 = [&](uint32_t v) { AppendU32(out, v); };
  auto u16 = [&](uint32_t v) { AppendU16(out, v); };
  text("RIFF");
  u32(36 + dataBytes);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(2);  // stereo
  u32(kSampleRate);
  u32(kSampleRate * 4);  // bytes per second
  u16(4);                // bytes per frame
  u16(16);               // bits per sample
  text("data");
  u32(dataBytes);
  for (int16_t s : pcm) u16(uint16_t(s));
  return out;
}

}  // namespace synth

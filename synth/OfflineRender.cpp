/*
 * Loads a song on the calling thread, renders it on a second thread and hands the PCM to a sink in
 * large pieces, while the caller waits in join until that thread has finished. The vector overload
 * is the same render with a sink that appends. The WAV functions only build bytes: a header, or a
 * header followed by the samples.
 */
#include "synth/OfflineRender.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "synth/Bytes.h"
#include "synth/SampleRate.h"

namespace synth {

namespace {

// Samples handed to a sink at a time: large writes, little memory.
constexpr size_t kPieceFrames = 1 << 16;

}  // namespace

// Negative, infinite and NaN lengths give 0 frames; the default 82 seconds give 82 * 44100 =
// 3616200.
size_t RenderFrames(const OfflineRenderOptions& options) {
  const double seconds = std::isfinite(options.seconds) ? std::max(0.0, options.seconds) : 0.0;
  return size_t(std::llround(seconds * kSampleRate));
}

bool RenderSong(const uint8_t* song, size_t size, const OfflineRenderOptions& options, const PcmSink& sink,
                std::string& error) {
  auto synthesizer = std::make_unique<Synthesizer>();
  synthesizer->SetBankWaveReader(options.bank);
  platform::Random fresh;
  if (!synthesizer->LoadSong(song, size, options.random ? *options.random : fresh, &error, options.creator))
    return false;
  synthesizer->AllocateMixBuffers();

  const size_t total = RenderFrames(options);
  const double from = std::isfinite(options.startSeconds) ? std::max(0.0, options.startSeconds) : 0.0;
  const int64_t skipped = std::llround(from * kSampleRate);
  bool kept = true;

  // The lambda captures locals by reference, which holds because join runs before they are read
  // again or go out of scope.
  std::thread renderer([&] {
    std::vector<float> block(size_t(2) * Synthesizer::kMaxBlockFrames);
    // A piece is passed on once it holds kPieceFrames, so it holds fewer whenever a block is
    // added, and the extra kMaxBlockFrames leave room for that block.
    std::vector<int16_t> piece(std::min(total, kPieceFrames + Synthesizer::kMaxBlockFrames) * 2);
    // Rendered on this thread too, as the audio thread does before it plays.
    if (skipped > 0) RenderSilently(*synthesizer, skipped, options.framesPerStep, block.data());
    size_t done = 0, held = 0;
    size_t reported = 0;
    RenderStepped(*synthesizer, int64_t(total), options.framesPerStep, block.data(), [&](const float* b, int32_t n) {
      synthesizer->ConvertToPcm16(b, piece.data() + held * 2, 2 * n);
      held += size_t(n);
      done += size_t(n);
      if (held >= kPieceFrames || done == total) {
        kept = sink(piece.data(), held * 2);
        held = 0;
        if (!kept) return false;
      }
      if (options.progress && (done - reported >= size_t(kSampleRate) || done == total)) {
        reported = done;
        options.progress(double(done) / double(total));
      }
      return true;
    });
    // A song that ends early leaves its last frames silent, as a whole render does.
    if (kept && held > 0) kept = sink(piece.data(), held * 2);
    // The held frames went to the sink just above, so the buffer is free to be zeroed and sent
    // again and again until total frames are delivered.
    if (kept && done < total) {
      std::fill(piece.begin(), piece.end(), int16_t(0));
      for (size_t rest = total - done; kept && rest > 0;) {
        const size_t n = std::min(rest, piece.size() / 2);
        kept = sink(piece.data(), n * 2);
        rest -= n;
      }
    }
  });
  renderer.join();
  if (!kept) error.clear();
  return kept;
}

bool RenderSong(const uint8_t* song, size_t size, const OfflineRenderOptions& options, std::vector<int16_t>& pcm,
                std::string& error) {
  pcm.clear();
  pcm.reserve(RenderFrames(options) * 2);
  return RenderSong(
      song, size, options,
      [&pcm](const int16_t* samples, size_t count) {
        // Runs on the render thread while the caller waits in join, so pcm needs no lock.
        pcm.insert(pcm.end(), samples, samples + count);
        return true;
      },
      error);
}

std::vector<uint8_t> Wav16Header(size_t frames) {
  const uint32_t dataBytes = uint32_t(frames * 4);
  std::vector<uint8_t> out;
  out.reserve(44);
  auto text = [&](const char* s) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(s[i]));
  };
  auto u32 = [&](uint32_t v) { AppendU32(out, v); };
  auto u16 = [&](uint32_t v) { AppendU16(out, v); };
  text("RIFF");
  // RIFF counts the bytes after its own first eight: one second has 176400 data bytes, so this is
  // 176436.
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
  return out;
}

std::vector<uint8_t> EncodeWav16(const std::vector<int16_t>& pcm) {
  std::vector<uint8_t> out = Wav16Header(pcm.size() / 2);
  out.reserve(44 + pcm.size() * 2);
  for (int16_t s : pcm) AppendU16(out, uint16_t(s));
  return out;
}

}  // namespace synth

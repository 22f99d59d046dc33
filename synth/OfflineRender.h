// Renders a song to 16-bit stereo PCM without a sound device, the way the
// audio thread would: same driving rule, same conversion. The song loads on
// the calling thread (its generator draws the noise table) and renders on a
// thread of its own, whose generator starts fresh as the audio thread's does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "synth/SteppedRender.h"
#include "synth/Synthesizer.h"
#include "synth/ShowLength.h"

namespace synth {

struct OfflineRenderOptions {
  double seconds = kShowLength;
  // Song time where the recording starts (a step or two later, see
  // RenderSilently): what comes before is rendered without
  // output, so the song sounds from there as in a whole render.
  double startSeconds = 0.0;
  // Frames the imagined play cursor frees per step; the row boundary still
  // cuts every step.
  // Some machines notice the end of a note only at the start of a block, so
  // the default is what the audio thread's 3 ms sleep frees on an idle
  // system, which makes the file sound like the live show.
  int32_t framesPerStep = kLiveFramesPerStep;
  // Called on the render thread with the fraction done, 0..1.
  std::function<void(double)> progress;
  const BankWaveReader* bank = nullptr;
  MachineCreator creator;  // empty: the program's machines
  // The generator the song loading draws from (the noise table, the unison
  // phases): the program's start-up sequence where its scene set-up left
  // it; none: a fresh one, as a fresh thread's.
  platform::Random* random = nullptr;
};

// Fills `pcm` with interleaved left/right samples. False with `error` set
// when the song is malformed.
bool RenderSong(const uint8_t* song, size_t size, const OfflineRenderOptions& options, std::vector<int16_t>& pcm,
                std::string& error);

// Gets the render's interleaved samples in order, a piece at a time, on the
// render thread; false stops the render (the samples could not be kept).
using PcmSink = std::function<bool(const int16_t* samples, size_t count)>;

// The same render handed to `sink` as it goes, so a long one never has to
// fit in memory. False with `error` set when the song is malformed; false
// with `error` empty when the sink stopped it.
bool RenderSong(const uint8_t* song, size_t size, const OfflineRenderOptions& options, const PcmSink& sink,
                std::string& error);

// The frames a render of `options.seconds` holds.
size_t RenderFrames(const OfflineRenderOptions& options);

// The 44-byte header of a 16-bit stereo 44100 Hz WAV file holding `frames`
// frames, which follow it as interleaved little-endian samples.
std::vector<uint8_t> Wav16Header(size_t frames);

// The bytes of a 16-bit stereo 44100 Hz WAV file holding `pcm`.
std::vector<uint8_t> EncodeWav16(const std::vector<int16_t>& pcm);

}  // namespace synth

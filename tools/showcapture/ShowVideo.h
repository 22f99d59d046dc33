// The show as a video: the soundtrack from the offline renderer, then every
// frame at from + k / fps piped to ffmpeg; without ffmpeg, PNG frames and a
// WAV in a folder and the command that muxes them.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Random.h"
#include "tools/showcapture/CaptureOptions.h"

namespace showcapture {

class ShowRenderer;
struct VideoStream;
struct WorkerPlan;

// The video the options ask for, drawn by `renderer`, into options.output.
VideoStream DescribeVideo(const CaptureOptions& options, const ShowRenderer& renderer);

// The soundtrack of [from, to) as 16-bit stereo at 44100 Hz, rendered as the
// audio thread plays it. The song loading draws from `random`: given the
// generator a renderer's scene set-up left, it draws the same noise as the
// programs.
bool RenderSoundtrack(const CaptureOptions& options, platform::Random& random, std::vector<int16_t>& pcm,
                      std::string& error);

// Before any slow work: whether the ffmpeg that will encode the video has
// the codec and depth the options choose (nothing to try without a choice).
// False with the reason; a missing ffmpeg is no failure here unless the
// video goes to standard output, which has no fallback.
bool TryEncoder(const CaptureOptions& options, std::string& error);

enum class RecordOutcome { Done, Stopped, Failed };

// `stop` is polled before each frame; once set, the frames so far are
// finished into a playable file and Stopped is returned. Messages for the
// user go to stderr; `error` holds the reason of a failure.
RecordOutcome RecordShow(const CaptureOptions& options, const WorkerPlan& plan, ShowRenderer& renderer,
                         const volatile std::sig_atomic_t& stop, std::string& error);

}  // namespace showcapture

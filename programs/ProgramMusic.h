// The program's music: the program-wide Synthesizer, played by one
// MusicPlayer on the system's output, and the clock the frame loop runs on.
#pragma once

#include <cstdint>

#include "synth/MusicPlayer.h"
#include "synth/SampleRate.h"

namespace programs {

// Opens the output (the device named by the 16-byte guid, else the default,
// else the null output), loads the song and starts the audio thread. The
// loading draws from `random`, the program's start-up sequence where the
// scene set-up left it (none: a fresh one). A song that does not load is
// reported on stderr and silence plays in its place.
void StartMusic(const uint8_t* deviceGuid, const uint8_t* song, uint32_t length, platform::Random* random = nullptr);
// Default output device.
void StartMusic(const uint8_t* song, uint32_t length, platform::Random* random = nullptr);
// Seconds of music heard, the frame's time; 0 before StartMusic and during
// the first 2 s. An audio thread stuck for a while is said once on stderr,
// and the clock runs on without it.
float GetMusicTime();
// Waits until the audio thread has stopped the sound, at most
// synth::MusicPlayer::kStopWaitMilliseconds (a thread that does not answer
// by then is said on stderr and the sound stopped without it); returns at
// once when the music never started.
void StopMusic();

// Sampled machines of the next StartMusic read their waves here.
void SetMusicBank(const synth::BankWaveReader* bank);
// The next StartMusic starts this many seconds into the song: the part before
// is rendered without output first, and the clock reads from there.
void SetMusicStart(double seconds);

// The player of the program-wide synthesizer.
synth::MusicPlayer& TheMusicPlayer();

}  // namespace programs

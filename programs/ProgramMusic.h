// The program's music: the program-wide Synthesizer, played by one
// MusicPlayer on the system's output, and the clock the frame loop runs on.
#pragma once

#include <cstdint>

#include "synth/MusicPlayer.h"

namespace programs {

// Opens the output (the device named by the 16-byte guid, else the default,
// else the null output), loads the song and starts the audio thread. A song
// that does not load is reported on stderr and silence plays in its place.
void StartMusic(const uint8_t* deviceGuid, const uint8_t* song, uint32_t length);
// Default output device.
void StartMusic(const uint8_t* song, uint32_t length);
// Milliseconds of music heard; 0 before StartMusic and during the first 2 s.
uint32_t GetMusicTime();
// Waits until the audio thread has stopped the sound; returns at once when
// the music never started.
void StopMusic();

// Sampled machines of the next StartMusic read their waves here.
void SetMusicBank(const synth::BankWaveReader* bank);
// The next StartMusic starts this many seconds into the song: the part before
// is rendered without output first, and the clock reads from there.
void SetMusicStart(double seconds);

// The player of the program-wide synthesizer.
synth::MusicPlayer& TheMusicPlayer();

}  // namespace programs

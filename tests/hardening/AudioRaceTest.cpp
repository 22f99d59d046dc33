// The music's two threads at once, for ThreadSanitizer: the audio thread
// renders and writes the ring while the main thread reads the music time as
// the frame loop does and then stops the music.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "data/SongData.h"
#include "platform/audio/SystemAudioHost.h"
#include "programs/ProgramMusic.h"
#include "programs/SoundSeams.h"
#include "platform/os/Environment.h"
#include "tests/hardening/DeviceRing.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads the clock in a tight loop for `seconds`; returns the last reading.
template <class ReadClock>
float ReadClockFor(double seconds, ReadClock read) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  float last = 0;
  while (Clock::now() < end) {
    const float t = read();
    EXPECT_GE(t + 0.6f, last) << "the clock only steps back to resynchronise";
    last = t;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return last;
}

TEST(MusicThreads, TheProgramsSongPlaysWhileTheMainThreadReadsAndStops) {
  platform::os::SetEnvironment("VELL_AUDIO", "null");
  programs::StartMusic(data::SongData, data::SongDataLength);
  const float last = ReadClockFor(2.6, [] { return programs::GetMusicTime(); });
  programs::StopMusic();
  EXPECT_GT(last, 0.0f) << "the music was heard";
  EXPECT_EQ(programs::TheMusicPlayer().StopState(), -1);
}

TEST(MusicThreads, ADeviceRingLostWhileBothThreadsUseIt) {
  // Three threads: the device's callback plays the ring, the audio thread
  // writes it, the main thread reads the cursor; the device goes midway.
  std::string error;
  auto ring = hardening::OpenDeviceRingLostAfter(2.2, error);
  ASSERT_NE(ring, nullptr) << error;
  platform::audio::SystemAudioHost system(platform::audio::AudioFaultPlan{});
  programs::SystemHostSeam host(system);
  programs::SoundRingSeam seam(*ring);
  synth::MusicPlayer player;
  ASSERT_TRUE(player.InitAudio(seam, data::SongData, data::SongDataLength, &error)) << error;
  player.StartAudioThread(host);
  const float last = ReadClockFor(2.8, [&] { return player.GetMusicTime(); });
  player.StopMusic();
  EXPECT_TRUE(ring->OnNullOutput());
  EXPECT_GT(last, 0.0f);
  EXPECT_EQ(player.StopState(), -1);
}

}  // namespace

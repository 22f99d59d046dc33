#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio/NullAudioRing.h"
#include "platform/audio/SdlAudioRing.h"
#include "platform/os/Environment.h"

namespace {

using platform::audio::NullAudioRing;
using platform::audio::SdlAudioRing;
using platform::audio::SoundRing;

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(NullAudioRing, LocksWrapAndBadRangesAreRefused) {
  NullAudioRing ring;
  platform::audio::SoundRegions r;
  ASSERT_TRUE(ring.Lock(88000 * 4, 500 * 4, r));
  EXPECT_EQ(r.firstBytes, 800u);
  EXPECT_EQ(r.secondBytes, 1200u);
  ASSERT_NE(r.second, nullptr);
  EXPECT_EQ(r.second + 2 * 88000, r.first) << "the second region starts at the ring start";
  ASSERT_TRUE(ring.Lock(0, SoundRing::kBytes, r));
  EXPECT_EQ(r.firstBytes, SoundRing::kBytes);
  EXPECT_EQ(r.second, nullptr);
  for (auto [offset, bytes] :
       {std::pair{SoundRing::kBytes, 4u}, {0u, SoundRing::kBytes + 4}, {2u, 4u}, {0u, 6u}, {0u, 0u}})
    EXPECT_FALSE(ring.Lock(offset, bytes, r)) << offset << " " << bytes;
}

TEST(NullAudioRing, CursorRunsInRealTimeOnlyWhilePlaying) {
  NullAudioRing ring;
  Wait(20);
  EXPECT_EQ(ring.PlayCursor(), 0u);
  ring.Play();
  Wait(100);
  uint32_t frames = ring.PlayCursor() / 4;
  EXPECT_GE(frames, 4410u * 9 / 10);
  EXPECT_LT(frames, 44100u) << "a loaded machine may be slow, but not this slow";
  ring.Stop();
  uint32_t stopped = ring.PlayCursor();
  Wait(20);
  EXPECT_EQ(ring.PlayCursor(), stopped);
}

TEST(SdlAudioRing, PlaysTheRingAndCarriesOnWhenTheDeviceGoes) {
  // The disk driver plays into a file at real-time pace without a sound card.
  std::string file = ::testing::TempDir() + "synth_ring_output.raw";
  platform::os::SetEnvironment("SDL_AUDIODRIVER", "disk");
  platform::os::SetEnvironment("SDL_DISKAUDIOFILE", file);
  std::string error;
  auto ring = SdlAudioRing::Open(nullptr, error);
  ASSERT_NE(ring, nullptr) << error;
  platform::audio::SoundRegions r;
  ASSERT_TRUE(ring->Lock(0, SoundRing::kBytes, r));
  std::fill_n(r.first, SoundRing::kFrames * 2, int16_t(0));
  r.first[0] = 1234;
  r.first[3] = -77;
  ring->Unlock(r);
  ASSERT_TRUE(ring->Play());
  Wait(150);
  uint32_t before = ring->PlayCursor();
  EXPECT_GT(before, 0u);
  ring->SimulateDeviceLoss();
  EXPECT_TRUE(ring->OnNullOutput());
  Wait(100);
  uint32_t after = ring->PlayCursor();
  EXPECT_GT((after + SoundRing::kBytes - before) % SoundRing::kBytes, 4410u * 4 * 8 / 10);
  ring->Stop();
  ring.reset();  // closes the device, which flushes the file

  // A paused device plays silence, so the ring starts where the first
  // sound is; it must start with the ring's frame 0.
  FILE* played = std::fopen(file.c_str(), "rb");
  ASSERT_NE(played, nullptr);
  std::vector<int16_t> samples;
  int16_t sample;
  while (std::fread(&sample, sizeof sample, 1, played) == 1) samples.push_back(sample);
  std::fclose(played);
  std::remove(file.c_str());
  auto first = std::find_if(samples.begin(), samples.end(), [](int16_t v) { return v != 0; });
  ASSERT_GE(samples.end() - first, 4);
  EXPECT_EQ((first - samples.begin()) % 2, 0) << "frames stay whole";
  EXPECT_EQ(std::vector<int16_t>(first, first + 4), (std::vector<int16_t>{1234, 0, 0, -77}));
}

TEST(DeviceGuid, StableAndDistinctPerName) {
  using platform::audio::DeviceGuidForName;
  EXPECT_EQ(DeviceGuidForName("Headset"), DeviceGuidForName("Headset"));
  EXPECT_NE(DeviceGuidForName("Headset"), DeviceGuidForName("Speakers"));
}

}  // namespace

#include "data/SongData.h"
#include "programs/ProgramMusic.h"
#include "platform/audio/OpenAudioRing.h"

namespace {

// Whether or not a sound card is there, the output says what it did in our
// words only; the sound library's own complaints stay off stderr.
TEST(Music, OpeningTheOutputLeavesTheSoundLibrarysNoiseOffStderr) {
  platform::os::UnsetEnvironment("SDL_AUDIODRIVER");
  platform::os::UnsetEnvironment("VELL_AUDIO");
  testing::internal::CaptureStderr();
  const auto ring = platform::audio::OpenAudioRing(nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  for (char c : said) EXPECT_TRUE(c == '\n' || c >= ' ') << said;
}

TEST(Music, ClockRunsOnTheNullOutputAndStopReturns) {
  platform::os::SetEnvironment("VELL_AUDIO", "null");
  EXPECT_EQ(programs::GetMusicTime(), 0u) << "before the start";
  programs::StopMusic();  // never started: returns at once
  programs::StartMusic(data::SongData, data::SongDataLength);
  Wait(1500);
  EXPECT_EQ(programs::GetMusicTime(), 0u) << "the first two seconds are the ring's silence";
  Wait(1000);
  uint32_t t = programs::GetMusicTime();
  EXPECT_GT(t, 250u);
  EXPECT_LT(t, 1500u);
  programs::StopMusic();
  EXPECT_EQ(programs::TheMusicPlayer().StopState(), -1);
}

}  // namespace

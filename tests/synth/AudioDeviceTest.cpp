#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/NullAudioRing.h"
#include "platform/os/Files.h"
#include "platform/audio/SdlAudioRing.h"
#include "platform/os/Environment.h"

namespace {

// The disk device's output file, named for this process: test runs of other
// build trees on the machine write theirs beside it.
std::string RawFileOfThisRun(const char* name) {
  return ::testing::TempDir() + name + "-" + std::to_string(platform::os::ProcessId()) + ".raw";
}

using platform::audio::NullAudioRing;
using platform::audio::SdlAudioRing;
using platform::audio::SoundRing;

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A ring on SDL's disk driver, which plays into `file` at real-time pace
// without a sound card.
std::unique_ptr<SdlAudioRing> OpenDiskRing(const std::string& file) {
  platform::os::SetEnvironment("SDL_AUDIODRIVER", "disk");
  platform::os::SetEnvironment("SDL_DISKAUDIOFILE", file);
  std::string error;
  auto ring = SdlAudioRing::Open(nullptr, error);
  EXPECT_NE(ring, nullptr) << error;
  return ring;
}

// The samples the disk driver wrote; removes the file.
std::vector<int16_t> TakePlayed(const std::string& file) {
  std::vector<int16_t> samples;
  FILE* played = std::fopen(file.c_str(), "rb");
  EXPECT_NE(played, nullptr) << file;
  if (played == nullptr) return samples;
  int16_t sample;
  while (std::fread(&sample, sizeof sample, 1, played) == 1) samples.push_back(sample);
  std::fclose(played);
  std::remove(file.c_str());
  return samples;
}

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
  // 100 ms at 44100 Hz is 4410 frames; a tenth less is accepted.
  EXPECT_GE(frames, 4410u * 9 / 10);
  EXPECT_LT(frames, 44100u) << "a loaded machine may be slow, but not this slow";
  ring.Stop();
  uint32_t stopped = ring.PlayCursor();
  Wait(20);
  EXPECT_EQ(ring.PlayCursor(), stopped);
}

TEST(SdlAudioRing, PlaysTheRingAndCarriesOnWhenTheDeviceGoes) {
  const std::string file = RawFileOfThisRun("synth_ring_output");
  auto ring = OpenDiskRing(file);
  ASSERT_NE(ring, nullptr);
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
  const std::vector<int16_t> samples = TakePlayed(file);
  auto first = std::find_if(samples.begin(), samples.end(), [](int16_t v) { return v != 0; });
  ASSERT_GE(samples.end() - first, 4);
  EXPECT_EQ((first - samples.begin()) % 2, 0) << "frames stay whole";
  EXPECT_EQ(std::vector<int16_t>(first, first + 4), (std::vector<int16_t>{1234, 0, 0, -77}));
}

// A writer that stops writing (a stalled audio thread) leaves silence once
// the cursor has played what it wrote: the ring never plays a frame twice.
TEST(SdlAudioRing, AnUnderrunPlaysSilenceNotTheRingsOldFrames) {
  const std::string file = RawFileOfThisRun("synth_ring_underrun");
  auto ring = OpenDiskRing(file);
  ASSERT_NE(ring, nullptr);
  platform::audio::SoundRegions r;
  ASSERT_TRUE(ring->Lock(0, SoundRing::kBytes, r));
  // Every frame non-zero and told apart by its place in the ring.
  for (uint32_t i = 0; i < SoundRing::kFrames * 2; ++i) r.first[i] = int16_t(1 + i % 30000);
  ring->Unlock(r);
  ASSERT_TRUE(ring->Play());
  // One lap and a quarter of the next with nothing written, however slowly a
  // loaded machine lets the device play.
  uint32_t frame = 0;
  bool lapped = false;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !(lapped && frame >= SoundRing::kFrames / 4) && std::chrono::steady_clock::now() < end; Wait(5)) {
    const uint32_t now = ring->PlayCursor() / SoundRing::kBytesPerFrame;
    lapped = lapped || now < frame;
    frame = now;
  }
  ring->Stop();
  ASSERT_TRUE(lapped && frame >= SoundRing::kFrames / 4) << "the device played less than a lap and a quarter";
  ring.reset();

  const std::vector<int16_t> samples = TakePlayed(file);
  const auto first = std::find_if(samples.begin(), samples.end(), [](int16_t v) { return v != 0; });
  ASSERT_GE(samples.end() - first, std::ptrdiff_t(SoundRing::kFrames * 2 + SoundRing::kFrames / 2))
      << "the device played on";
  for (uint32_t i = 0; i < SoundRing::kFrames * 2; ++i)
    ASSERT_EQ(first[i], int16_t(1 + i % 30000)) << "the first lap plays the ring as written, sample " << i;
  const auto loud = std::find_if(first + SoundRing::kFrames * 2, samples.end(), [](int16_t v) { return v != 0; });
  EXPECT_EQ(loud, samples.end()) << "sample " << (loud - first) << " of the second lap replays the first";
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
  const auto ring = platform::audio::OpenAudioRing(nullptr, {});
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
  for (char c : said) EXPECT_TRUE(c == '\n' || c >= ' ') << said;
}

TEST(Music, ClockRunsOnTheNullOutputAndStopReturns) {
  platform::os::SetEnvironment("VELL_AUDIO", "null");
  EXPECT_EQ(programs::GetMusicTime(), 0.0f) << "before the start";
  programs::StopMusic();  // never started: returns at once
  programs::StartMusic(data::SongData, data::SongDataLength);
  Wait(1500);
  EXPECT_EQ(programs::GetMusicTime(), 0.0f) << "the first two seconds are the ring's silence";
  Wait(1000);
  const float t = programs::GetMusicTime();
  EXPECT_GT(t, 0.25f);
  EXPECT_LT(t, 1.5f);
  programs::StopMusic();
  EXPECT_EQ(programs::TheMusicPlayer().StopState(), -1);
}

}  // namespace

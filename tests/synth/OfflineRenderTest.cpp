#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "data/SongData.h"
#include "platform/Random.h"
#include "synth/OfflineRender.h"
#include "tests/synth/FakeAudio.h"

namespace synth_test {
namespace {

// The file songrender writes is what the audio thread sends to the ring
// when the cursor frees the same number of frames each time.
TEST(OfflineRender, MatchesTheAudioThreadSampleForSample) {
  constexpr int32_t kStep = synth::kLiveFramesPerStep;
  constexpr int kSleeps = 4000;  // about 12 s of music

  FakeRing ring;
  FakeHost host(ring);
  host.cursorFollowsTime = false;
  synth::Synthesizer live;
  platform::Srand(1);
  std::string error;
  ASSERT_TRUE(live.InitAudio(ring, vell_data::SongData, vell_data::SongDataLength, &error)) << error;
  ring.capturing = true;
  int sleeps = 0;
  host.onSleep = [&](int64_t) {
    ring.cursorFrame = ring.cursorFrame + kStep;
    if (++sleeps == kSleeps) live.RequestStop();
  };
  live.StartAudioThread(host);
  while (live.StopState() != -1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  live.StopMusic();

  synth::OfflineRenderOptions options;
  options.framesPerStep = kStep;
  options.seconds = double(ring.captured.size() / 2) / 44100.0;
  std::vector<int16_t> offline;
  platform::Srand(1);
  ASSERT_TRUE(synth::RenderSong(vell_data::SongData, vell_data::SongDataLength, options, offline, error)) << error;

  ASSERT_GT(ring.captured.size(), size_t(2 * 44100 * 10));
  ASSERT_EQ(offline.size(), ring.captured.size());
  size_t firstDifference = offline.size();
  for (size_t k = 0; k < offline.size() && firstDifference == offline.size(); ++k)
    if (offline[k] != ring.captured[k]) firstDifference = k;
  EXPECT_EQ(firstDifference, offline.size()) << "first difference at frame " << firstDifference / 2;
  int16_t loudest = 0;
  for (int16_t s : offline) loudest = std::max<int16_t>(loudest, int16_t(std::abs(s)));
  EXPECT_GT(loudest, 1000) << "the song is audible";
}

TEST(OfflineRender, WavHeaderDescribes16BitStereo44100) {
  std::vector<uint8_t> wav = synth::EncodeWav16({1, -2, 300, -32768});
  ASSERT_EQ(wav.size(), 44u + 8u);
  auto u32 = [&](size_t at) { return uint32_t(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | uint32_t(wav[at + 3]) << 24); };
  auto u16 = [&](size_t at) { return uint32_t(wav[at] | wav[at + 1] << 8); };
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), 44u);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1u);      // PCM
  EXPECT_EQ(u16(22), 2u);      // channels
  EXPECT_EQ(u32(24), 44100u);  // frames per second
  EXPECT_EQ(u32(28), 176400u); // bytes per second
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(u32(40), 8u);
  EXPECT_EQ(int16_t(u16(50)), -32768);
}

}  // namespace
}  // namespace synth_test

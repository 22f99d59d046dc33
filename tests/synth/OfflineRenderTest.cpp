#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Random.h"
#include "synth/MusicPlayer.h"
#include "synth/OfflineRender.h"
#include "tests/synth/EveryMachineSong.h"
#include "tests/synth/FakeAudio.h"
#include "tests/synth/SongFixtures.h"

namespace synth_test {
namespace {

// What the audio thread sends to a ring whose cursor frees `step` frames per
// sleep, for about `seconds` of music.
// With `startFrame`, the music starts that far into the song; *started says
// where it did.
std::vector<int16_t> LiveOutput(const std::vector<uint8_t>& song, const synth::BankWaveReader* bank, int32_t step,
                                double seconds, int32_t startFrame = 0, int32_t* started = nullptr) {
  FakeRing ring;
  FakeHost host(ring);
  host.cursorFollowsTime = false;
  synth::MusicPlayer live;
  live.Engine().SetBankWaveReader(bank);
  platform::Srand(1);
  std::string error;
  EXPECT_TRUE(live.InitAudio(ring, song.data(), song.size(), &error)) << error;
  ring.capturing = true;
  live.SetStartFrame(startFrame);
  int sleeps = 0;
  int sleepsWanted = int(seconds * 44100 / step);
  host.onSleep = [&](int64_t) {
    ring.cursorFrame = ring.cursorFrame + uint32_t(step);
    if (++sleeps == sleepsWanted) live.RequestStop();
  };
  live.StartAudioThread(host);
  if (started) *started = live.StartFrame();
  while (live.StopState() != -1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  live.StopMusic();
  return ring.captured;
}

// The file songrender writes is what the audio thread sends to the ring.
TEST(OfflineRender, MatchesTheAudioThreadSampleForSample) {
  SineBank bank;
  std::string error;
  const std::vector<uint8_t> everyMachine = EveryMachineSong(error);
  ASSERT_FALSE(everyMachine.empty()) << error;
  struct Case {
    const char* name;
    std::vector<uint8_t> song;
    int32_t step;
    bool mustBeAudible;
  };
  const Case cases[] = {
      {"every machine", everyMachine, synth::kLiveFramesPerStep, true},
      {"every machine, large steps", everyMachine, 3000, true},
      {"embedded song", EmbeddedSong(), synth::kLiveFramesPerStep, false},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> live = LiveOutput(c.song, &bank, c.step, 8.0);
    synth::OfflineRenderOptions options;
    options.framesPerStep = c.step;
    options.bank = &bank;
    options.seconds = double(live.size() / 2) / 44100.0;
    std::vector<int16_t> offline;
    platform::Srand(1);
    ASSERT_TRUE(synth::RenderSong(c.song.data(), c.song.size(), options, offline, error)) << error;

    ASSERT_GT(live.size(), size_t(2 * 44100 * 7)) << c.name;
    ASSERT_EQ(offline.size(), live.size()) << c.name;
    size_t firstDifference = offline.size();
    for (size_t k = 0; k < offline.size() && firstDifference == offline.size(); ++k)
      if (offline[k] != live[k]) firstDifference = k;
    EXPECT_EQ(firstDifference, offline.size()) << c.name << ": first difference at frame " << firstDifference / 2;
    int loudest = 0;
    for (int16_t s : offline) loudest = std::max(loudest, std::abs(int(s)));
    if (c.mustBeAudible) {
      EXPECT_GT(loudest, 1000) << c.name;
    }
  }
}

// A show started late plays what a show from the start plays from there on:
// the rows, the voices and the audio thread's own random draws (grains,
// noise) carry on as if the frames before had been heard.
TEST(OfflineRender, MusicStartedLateMatchesTheWholeRenderFromThere) {
  SineBank bank;
  std::string error;
  const std::vector<uint8_t> everyMachine = EveryMachineSong(error);
  ASSERT_FALSE(everyMachine.empty()) << error;
  const std::vector<uint8_t> embedded = EmbeddedSong();
  struct Case {
    const char* name;
    const std::vector<uint8_t> song;
    double startSeconds;
  };
  const Case cases[] = {
      {"every machine", everyMachine, 3.3},
      {"embedded song, among the grains", embedded, 45.0},
  };
  for (const Case& c : cases) {
    const int32_t asked = int32_t(c.startSeconds * 44100);
    int32_t startFrame = 0;
    std::vector<int16_t> late = LiveOutput(c.song, &bank, synth::kLiveFramesPerStep, 3.0, asked, &startFrame);
    EXPECT_GE(startFrame, asked) << c.name;
    EXPECT_LE(startFrame, asked + 2 * synth::kLiveFramesPerStep) << c.name;  // a few milliseconds

    synth::OfflineRenderOptions options;
    options.bank = &bank;
    options.seconds = c.startSeconds + 4.0;
    std::vector<int16_t> whole;
    platform::Srand(1);
    ASSERT_TRUE(synth::RenderSong(c.song.data(), c.song.size(), options, whole, error)) << error;

    ASSERT_GT(late.size(), size_t(2 * 44100 * 2)) << c.name;
    const int16_t* fromStart = whole.data() + size_t(startFrame) * 2;
    size_t differing = 0, loudest = 0;
    for (size_t k = 0; k < late.size(); ++k) {
      differing += late[k] != fromStart[k];
      loudest = std::max<size_t>(loudest, std::abs(int(late[k])));
    }
    EXPECT_EQ(differing, 0u) << c.name << ": " << differing << " of " << late.size() << " samples differ";
    EXPECT_GT(loudest, 1000u) << c.name << ": the late start is silent";

    // The offline renderer's own late start gives the same samples.
    options.startSeconds = c.startSeconds;
    options.seconds = 2.0;
    std::vector<int16_t> offlineLate;
    platform::Srand(1);
    ASSERT_TRUE(synth::RenderSong(c.song.data(), c.song.size(), options, offlineLate, error)) << error;
    EXPECT_TRUE(std::equal(offlineLate.begin(), offlineLate.end(), fromStart)) << c.name;
  }
}

// A long render goes to its file as it is made: the sink gets the samples
// in order, in pieces far smaller than the render, and one that cannot keep
// them ends the render at once.
TEST(OfflineRender, ASinkGetsTheRenderInPiecesAndCanStopIt) {
  SineBank bank;
  const std::vector<uint8_t> song = EmbeddedSong();
  synth::OfflineRenderOptions options;
  options.bank = &bank;
  options.seconds = 10.0;
  std::string error;
  std::vector<int16_t> whole, pieced;
  platform::Srand(1);
  ASSERT_TRUE(synth::RenderSong(song.data(), song.size(), options, whole, error)) << error;
  size_t pieces = 0, largest = 0;
  platform::Srand(1);
  ASSERT_TRUE(synth::RenderSong(
      song.data(), song.size(), options,
      [&](const int16_t* samples, size_t count) {
        ++pieces;
        largest = std::max(largest, count);
        pieced.insert(pieced.end(), samples, samples + count);
        return true;
      },
      error))
      << error;
  EXPECT_EQ(pieced, whole);
  EXPECT_GT(pieces, 3u);
  EXPECT_LE(largest, whole.size() / 3);

  size_t calls = 0;
  platform::Srand(1);
  EXPECT_FALSE(synth::RenderSong(
      song.data(), song.size(), options, [&](const int16_t*, size_t) { return ++calls < 2; }, error));
  EXPECT_EQ(calls, 2u);
  EXPECT_EQ(error, "");
}

TEST(OfflineRender, WavHeaderDescribes16BitStereo44100) {
  std::vector<uint8_t> wav = synth::EncodeWav16({1, -2, 300, -32768});
  ASSERT_EQ(wav.size(), 44u + 8u);
  auto u32 = [&](size_t at) {
    return uint32_t(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | uint32_t(wav[at + 3]) << 24);
  };
  auto u16 = [&](size_t at) { return uint32_t(wav[at] | wav[at + 1] << 8); };
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), 44u);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1u);       // PCM
  EXPECT_EQ(u16(22), 2u);       // channels
  EXPECT_EQ(u32(24), 44100u);   // frames per second
  EXPECT_EQ(u32(28), 176400u);  // bytes per second
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(u32(40), 8u);
  EXPECT_EQ(int16_t(u16(50)), -32768);
}

}  // namespace
}  // namespace synth_test

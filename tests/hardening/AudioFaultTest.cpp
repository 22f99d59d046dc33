// The music clock through injected sound faults, in real time on the real
// ring and host: the output device vanishing mid-show, and the audio thread
// stalled for longer than a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioFault.h"
#include "platform/audio/NullAudioRing.h"
#include "tests/hardening/DeviceRing.h"
#include "platform/audio/SystemAudioHost.h"
#include "programs/SoundSeams.h"
#include "synth/SongText.h"
#include "synth/MusicPlayer.h"

namespace {

using platform::audio::AudioFaultPlan;
using Clock = std::chrono::steady_clock;

TEST(AudioFaultPlan, ParsesItsEntriesAndRefusesAnythingElse) {
  struct Case {
    const char* text;
    bool ok;
    double dropAt, stallAt;
    uint32_t stallMs;
  };
  const Case cases[] = {
      {"drop-at:10", true, 10, -1, 0},
      {"stall-at:2.5:1500", true, -1, 2.5, 1500},
      {"drop-at:0,stall-at:20:900", true, 0, 20, 900},
      {"", false, -1, -1, 0},
      {"drop-at", false, -1, -1, 0},
      {"drop-at:-1", false, -1, -1, 0},
      {"drop-at:5s", false, -1, -1, 0},
      {"stall-at:3", false, -1, -1, 0},
      {"stall-at:3:-5", false, -1, -1, 0},
      {"stall-at:1:600000", true, -1, 1, 600000},  // ten minutes, the longest
      {"stall-at:1:600001", false, -1, -1, 0},
      {"stall-at:1:4294967295", false, -1, -1, 0},
      {"stall-at:1:0", false, -1, -1, 0},
      {"drop-at:1,unplug", false, -1, -1, 0},
  };
  for (const Case& c : cases) {
    AudioFaultPlan plan;
    std::string error;
    EXPECT_EQ(platform::audio::ParseAudioFaultPlan(c.text, plan, error), c.ok) << c.text;
    EXPECT_EQ(error.empty(), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(plan.dropAtSeconds, c.dropAt) << c.text;
    EXPECT_DOUBLE_EQ(plan.stallAtSeconds, c.stallAt) << c.text;
    EXPECT_EQ(plan.stallMilliseconds, c.stallMs) << c.text;
  }
}

// One saw voice: cheap enough to render in real time under any sanitizer.
const char* kSong =
    "tempo 126\nrows-per-beat 4\nconnect 1 0 255\nmachine 0 master\nend\n"
    "machine 1 saw-synth start 0 end 65535 columns 1\n 0 0 0 0 0 0 0 0 0 0 0 0 0 C-4\nend\n";

struct Reading {
  double wallMs;     // since the audio thread started
  uint32_t musicMs;  // GetMusicTime
  int32_t framesWritten;
  double audioMs;  // what the ring says is being heard now
  bool stuck;      // the clock has let go of the audio thread
};

class LiveMusic {
 public:
  LiveMusic(platform::audio::SoundRing& output, const AudioFaultPlan& faults)
      : system_(faults), host_(system_), ring_(output) {
    std::string error;
    EXPECT_TRUE(synth::CompileSongText(kSong, song_, error)) << error;
    EXPECT_TRUE(player_.InitAudio(ring_, song_.data(), song_.size(), &error)) << error;
  }
  ~LiveMusic() { player_.StopMusic(); }

  // Reads the clock as the frame loop would, every 10 ms for `seconds`, then
  // stops the music.
  std::vector<Reading> Run(double seconds) {
    std::vector<Reading> readings = Read(seconds);
    player_.StopMusic();
    EXPECT_EQ(player_.StopState(), -1) << "the audio thread ended";
    return readings;
  }
  std::vector<Reading> Read(double seconds) {
    const Clock::time_point start = Clock::now();
    player_.StartAudioThread(host_);
    std::vector<Reading> readings;
    for (;;) {
      const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (wall > seconds * 1000.0) break;
      Reading r{wall, uint32_t(std::lround(player_.GetMusicTime() * 1000.0)), player_.FramesWritten(), 0.0,
                player_.AudioThreadStuck()};
      r.audioMs = player_.HeardFrame() / 44.1;
      readings.push_back(r);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return readings;
  }
  synth::MusicPlayer& Player() { return player_; }

 private:
  platform::audio::SystemAudioHost system_;
  programs::SystemHostSeam host_;
  programs::SoundRingSeam ring_;
  std::vector<uint8_t> song_;
  synth::MusicPlayer player_;
};

TEST(AudioFault, ADeviceThatVanishesMidShowLeavesTheClockRunningOnTheNullOutput) {
  std::string error;
  auto ring = hardening::OpenDeviceRingLostAfter(2.5, error);
  ASSERT_NE(ring, nullptr) << error;
  std::vector<Reading> readings;
  {
    LiveMusic music(*ring, AudioFaultPlan{});
    readings = music.Run(4.5);
  }
  EXPECT_TRUE(ring->OnNullOutput());
  ASSERT_GT(readings.size(), 100u);
  int32_t writtenAtLoss = 0;
  for (size_t k = 1; k < readings.size(); ++k) {
    const Reading& r = readings[k];
    if (writtenAtLoss == 0 && r.wallMs >= 2600) writtenAtLoss = r.framesWritten;
    // Smooth on both sides of the loss: no step back, and no step that
    // real time did not take too (a loaded machine may wake the reader late).
    const Reading& previous = readings[k - 1];
    EXPECT_GE(r.musicMs, previous.musicMs) << r.wallMs;
    if (previous.musicMs > 0) {
      EXPECT_NEAR(double(r.musicMs - previous.musicMs), r.wallMs - previous.wallMs, 100.0) << r.wallMs;
    }
  }
  const Reading& last = readings.back();
  EXPECT_NEAR(double(last.musicMs), last.wallMs - 2000.0, 250.0) << "the clock kept to real time";
  EXPECT_GT(last.framesWritten - writtenAtLoss, 44100 * 15 / 10) << "the thread kept writing after the loss";
}

TEST(AudioFault, AThreadStalledPastASecondResumesAndTheClockResynchronises) {
  platform::audio::NullAudioRing ring;
  AudioFaultPlan faults;
  faults.stallAtSeconds = 2.3;
  faults.stallMilliseconds = 1500;
  std::vector<Reading> readings;
  {
    LiveMusic music(ring, faults);
    readings = music.Run(7.0);
  }
  ASSERT_GT(readings.size(), 200u);

  // The longest time nothing was written: the stall, then the wait for the
  // play cursor to come round to within a second of the write position.
  double longestStill = 0, stillFrom = readings[0].wallMs, resumedAt = 0;
  for (size_t k = 1; k < readings.size(); ++k) {
    if (readings[k].framesWritten != readings[k - 1].framesWritten) {
      const double still = readings[k].wallMs - stillFrom;
      if (still > longestStill) {
        longestStill = still;
        resumedAt = readings[k].wallMs;
      }
      stillFrom = readings[k].wallMs;
    }
  }
  EXPECT_GT(longestStill, 1800.0) << "a stalled thread waits for the cursor to wrap";
  EXPECT_LT(longestStill, 2600.0) << "and then writes again";
  ASSERT_GT(resumedAt, 0.0);
  const Reading& last = readings.back();
  EXPECT_GT(last.framesWritten, 0) << "the song plays on";
  EXPECT_NEAR(last.audioMs, last.wallMs - 4000.0, 300.0) << "the song lost the two seconds it did not write";
  // Left alone the counter would run two seconds ahead of the music. Once
  // the audio plays again the clock is pulled back onto it and stays within
  // half a second (a reading may see a gap the next one corrects).
  for (const Reading& r : readings) {
    if (r.wallMs < resumedAt + 1000.0) continue;
    EXPECT_NEAR(double(r.musicMs), r.audioMs, 560.0) << r.wallMs;
  }
}

}  // namespace

namespace {

// A thread stuck far longer than the ring can ride out: the clock lets go of
// it after a few seconds and runs on, so the show can still end, and a stop
// waits only so long before it stops the sound without the thread.
TEST(AudioFault, AThreadStuckForLongHoldsNeitherTheClockNorTheStop) {
  platform::audio::NullAudioRing ring;
  AudioFaultPlan faults;
  faults.stallAtSeconds = 2.3;
  faults.stallMilliseconds = 12000;  // until 14.3 s
  LiveMusic music(ring, faults);
  const std::vector<Reading> readings = music.Read(9.5);
  ASSERT_GT(readings.size(), 300u);
  const auto at = [&](double wallMs) {
    return *std::find_if(readings.begin(), readings.end(), [&](const Reading& r) { return r.wallMs >= wallMs; });
  };
  // Written last at 2.3 s: after five more seconds the clock counts alone.
  EXPECT_FALSE(at(6500).stuck);
  const Reading from = at(7900), to = at(9400);
  EXPECT_TRUE(from.stuck);
  EXPECT_TRUE(to.stuck);
  EXPECT_NEAR(double(to.musicMs - from.musicMs), to.wallMs - from.wallMs, 150.0) << "the clock runs on its counter";

  const Clock::time_point asked = Clock::now();
  EXPECT_FALSE(music.Player().StopMusic()) << "the stalled thread did not answer";
  const double waitedMs = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
  EXPECT_GE(waitedMs, double(synth::MusicPlayer::kStopWaitMilliseconds) - 50.0);
  EXPECT_LT(waitedMs, double(synth::MusicPlayer::kStopWaitMilliseconds) + 1000.0);
  const uint32_t cursor = ring.PlayCursor();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ring.PlayCursor(), cursor) << "the sound was stopped without the thread";
  // The player's end waits the stall out: the thread still uses it.
}

}  // namespace

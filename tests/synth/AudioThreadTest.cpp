/*
 * Runs the music player on a fake ring and host, whose time, cursor and failures the tests
 * control, and checks its clock, its writes into the ring and its stop. The simulated runs call
 * AudioThread on the test's own thread and steer it from the onSleep callback, which must request
 * the stop for the call to return. The callback's time is in microseconds. The ring holds 88200
 * frames, two seconds that start out silent, so music time trails host time by two seconds and the
 * count of written frames starts at -88200. A stop state of -1 means the thread has ended.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <thread>

#include "synth/MusicPlayer.h"
#include "synth/ShowLength.h"
#include "tests/synth/FakeAudio.h"
#include "tests/synth/SongFixtures.h"

namespace synth_test {
namespace {

// Tempo 126 with four rows per beat gives rows of 5250 frames, which the expected block lengths
// below depend on. The window runs to row 65535, so the instrument stays active for the whole of
// each test.
const std::string kOneInstrument =
    "tempo 126\nrows-per-beat 4\nconnect 1 0 255\nmachine 0 master\nend\n"
    "machine 1 saw-synth start 0 end 65535 columns 1\n 0 0 0 0 0 0 0 0 0 0 0 0 0 ...\nend\n";

// A player of probe machines on a fake ring and host.
struct FakeOutput {
  // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed start is recorded and
  // the test goes on.
  FakeOutput() : host(ring), bytes(Compile(kOneInstrument)) {
    std::string error;
    EXPECT_TRUE(player.InitAudio(ring, bytes.data(), bytes.size(), &error, ProbeCreator())) << error;
  }
  // The order of the members matters: host is built from ring, so ring comes first. Player comes
  // last and is therefore destroyed first, while the song bytes, host and ring still exist.
  FakeRing ring;
  FakeHost host;
  std::vector<uint8_t> bytes;
  synth::MusicPlayer player;
};

// The clock's whole milliseconds back from the seconds it gives.
uint32_t Milliseconds(float seconds) { return uint32_t(std::lround(double(seconds) * 1000.0)); }

struct ClockSample {
  int64_t worldMs;
  uint32_t musicMs;
};

TEST(MusicClock, MillisecondsBecomeTheFramesSecondsInSinglePrecision) {
  EXPECT_EQ(synth::MusicSeconds(0), 0.0f);
  EXPECT_EQ(synth::MusicSeconds(82000), synth::kShowLength) << "the show ends on the reading of 82000 ms";
  EXPECT_EQ(synth::MusicSeconds(1500), 1.5f);
  EXPECT_EQ(synth::MusicSeconds(70001), 70001.0f / 1000.0f) << "divided in float, not double";
}

TEST(MusicClock, ZeroWhileTheRingPlaysItsFirstSilenceThenFollowsTheAudio) {
  FakeOutput out;
  out.player.StartClock(out.host);
  std::vector<ClockSample> samples;
  out.host.onSleep = [&](int64_t now) {
    samples.push_back({now / 1000, Milliseconds(out.player.GetMusicTime())});
    if (now >= 3000000) out.player.RequestStop();
  };
  out.player.AudioThread(out.host);
  ASSERT_GT(samples.size(), 900u);
  for (const ClockSample& s : samples) {
    // Readings from 2000 up to 2010 ms are left out, as the clock is just leaving zero there.
    // After that, host time 2500 ms must read as 500 ms of music, give or take one.
    if (s.worldMs < 2000) {
      EXPECT_EQ(s.musicMs, 0u) << s.worldMs;
    } else if (s.worldMs >= 2010) {
      EXPECT_NEAR(double(s.musicMs), double(s.worldMs - 2000), 1.0) << s.worldMs;
    }
  }
  EXPECT_TRUE(out.ring.stopped);
  EXPECT_EQ(out.player.StopState(), -1);
}

TEST(MusicClock, ResynchronisesOnlyBeyondHalfASecond) {
  struct Case {
    int64_t skewMs;
    bool corrected;
  };
  // The cases lie on both sides of 500 ms in both directions. With a skew of 600, the reading at
  // host time 3000 is 1600, and by 3200 it is back to 1200. With 400 the skew stays, so 3200 reads
  // as 1600.
  for (const Case c : {Case{400, false}, Case{600, true}, Case{-600, true}, Case{-400, false}}) {
    FakeOutput out;
    out.player.StartClock(out.host);
    std::vector<ClockSample> samples;
    out.host.onSleep = [&](int64_t now) {
      // The skew is set once, while samples is still empty and before the reading on the next
      // line, so samples[0] is the first reading that sees the jump.
      if (now >= 3000000 && samples.empty()) out.host.skewMicros = c.skewMs * 1000;
      if (now >= 3000000) samples.push_back({now / 1000, Milliseconds(out.player.GetMusicTime())});
      if (now >= 3200000) out.player.RequestStop();
    };
    out.player.AudioThread(out.host);
    ASSERT_GT(samples.size(), 10u);
    // The reading that sees the jump still shows it; the fix applies from the next one.
    EXPECT_NEAR(double(samples[0].musicMs), double(samples[0].worldMs - 2000 + c.skewMs), 1.0) << c.skewMs;
    const ClockSample& later = samples.back();
    double expected = double(later.worldMs - 2000 + (c.corrected ? 0 : c.skewMs));
    EXPECT_NEAR(double(later.musicMs), expected, 1.0) << c.skewMs;
  }
}

TEST(AudioThread, RendersWhatTheCursorFreedCutAtRowsAndNothingAfterAStall) {
  struct Case {
    uint32_t cursorJump;
    std::vector<int32_t> blocks;
  };
  // Blocks end at row borders. 8000 frames are one row of 5250 and 2750 of the next; 44100 are
  // eight rows, 42000 frames, and 2100 more.
  const Case cases[] = {
      {8000, {5250, 2750}},
      {44100, {5250, 5250, 5250, 5250, 5250, 5250, 5250, 5250, 2100}},
      {50000, {}},  // more than a second behind: wait for the cursor to come round
  };
  for (const Case& c : cases) {
    FakeOutput out;
    out.host.cursorFollowsTime = false;
    int sleeps = 0;
    out.host.onSleep = [&](int64_t) {
      // The cursor jumps once and then stands still. The 19 sleeps that follow would reveal any
      // block rendered beyond what the jump freed.
      if (++sleeps == 1) out.ring.cursorFrame = c.cursorJump;
      if (sleeps == 20) out.player.RequestStop();
    };
    out.player.AudioThread(out.host);
    std::vector<int32_t> blocks;
    for (const auto& call : Probe(out.player.Engine(), 1).calls) blocks.push_back(call.frames);
    EXPECT_EQ(blocks, c.blocks) << c.cursorJump;
    int32_t written = 0;
    for (int32_t b : c.blocks) written += b;
    EXPECT_EQ(out.player.WritePosition(), written);
    // Rendered frames are counted on top of the initial -88200, so 8000 frames give -80200.
    EXPECT_EQ(out.player.FramesWritten(), written - 88200);
  }
}

TEST(AudioThread, AWrappingLockFillsBothRegionsFromTheMatchingPlace) {
  FakeOutput out;
  std::vector<float> block(1000);
  // A ramp from -0.05 to just under 0.05, so a region filled from the wrong place in the block
  // shows up.
  for (size_t k = 0; k < block.size(); ++k) block[k] = float(k) * 1e-4f - 0.05f;
  std::vector<int16_t> expected(1000);
  out.player.Engine().ConvertToPcm16(block.data(), expected.data(), 1000);
  // Only 200 frames fit between frame 88000 and the ring's end at 88200. They take the first 400
  // samples, and the other 300 frames, 600 samples, go to the ring's start.
  out.player.WriteToRing(block.data(), 88000, 500);
  const int16_t* ring = out.ring.samples.data();
  EXPECT_EQ(std::vector<int16_t>(ring + 2 * 88000, ring + 2 * 88200),
            std::vector<int16_t>(expected.begin(), expected.begin() + 400));
  EXPECT_EQ(std::vector<int16_t>(ring, ring + 600), std::vector<int16_t>(expected.begin() + 400, expected.end()));
  EXPECT_EQ(ring[600], 0) << "the rest stays as InitAudio cleared it";
}

TEST(AudioThread, ARefusedLockLosesSoundButNotTime) {
  FakeOutput out;
  out.ring.lockSucceeds = false;
  // Read after InitAudio, which has already used the ring to clear it. From here on a refused lock
  // must not be followed by an unlock.
  int unlocksBefore = out.ring.unlocks;
  out.host.onSleep = [&](int64_t now) {
    if (now >= 100000) out.player.RequestStop();
  };
  out.player.AudioThread(out.host);
  EXPECT_EQ(out.ring.unlocks, unlocksBefore);
  // 100 ms are 4410 frames. Adding 88200 cancels the negative start, and the tolerance allows for
  // the length of a sleep step.
  EXPECT_NEAR(out.player.FramesWritten() + 88200, 4410, 200);
}

// The main thread moves the play cursor by hand while the audio thread writes
// behind it as fast as it can: a block written changes where the ring's
// frames come from, not which song frame plays at the cursor, so each
// reading must be exactly the start plus what the cursor moved.
TEST(MusicClock, TheHeardFrameIsOneConsistentReadingWhileTheThreadWrites) {
  FakeOutput out;
  out.host.cursorFollowsTime = false;
  std::thread audio([&] { out.player.AudioThread(out.host); });
  // Only this thread moves the cursor, so it is still at its start here, whatever the audio thread
  // has written by now.
  const int32_t heardAtStart = out.player.HeardFrame();
  int32_t moved = 0, wrong = 0, firstWrong = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (moved < 400000 && wrong < 5 && std::chrono::steady_clock::now() < end) {
    // Keep the cursor within a second of the writer, where the distance counts.
    if (moved - (out.player.FramesWritten() + 88200) < 20000) {
      // 37 shares no factor with the row length of 5250, so the cursor meets the row borders at
      // ever different offsets.
      moved += 37;
      out.ring.cursorFrame.store(uint32_t(moved));
    }
    const int32_t heard = out.player.HeardFrame();
    if (heard != heardAtStart + moved && wrong++ == 0) firstWrong = heard - (heardAtStart + moved);
  }
  out.player.RequestStop();
  audio.join();
  EXPECT_EQ(wrong, 0) << "off by " << firstWrong << " frames";
  EXPECT_GE(moved, 400000) << "the thread wrote all along";
}

// Runs f on another thread and fails instead of hanging the suite.
void WithinSeconds(int seconds, const std::function<void()>& f, const char* what) {
  // The explicit launch policy forces a separate thread. A deferred call would not start during
  // wait_for, which would then report deferred instead of ready.
  auto done = std::async(std::launch::async, f);
  ASSERT_EQ(done.wait_for(std::chrono::seconds(seconds)), std::future_status::ready) << what << " hangs";
}

TEST(StopMusic, ReturnsAtOnceWhenTheThreadNeverRanOrAlreadyEnded) {
  {
    synth::MusicPlayer never;
    WithinSeconds(
        5, [&] { never.StopMusic(); }, "StopMusic without a thread");
  }
  FakeOutput out;
  // Play fails, so the thread ends by itself and StopMusic finds nothing left to wait for.
  out.ring.playSucceeds = false;
  out.player.StartAudioThread(out.host);
  WithinSeconds(
      5, [&] { out.player.StopMusic(); }, "StopMusic after a failed Play");
  EXPECT_EQ(out.player.StopState(), -1);
  EXPECT_FALSE(out.ring.stopped) << "a ring that never played is not stopped";
  WithinSeconds(
      5, [&] { out.player.StopMusic(); }, "a second StopMusic");
}

TEST(StopMusic, StopsTheRingEvenWhenAskedBeforeTheThreadGetsGoing) {
  // Whether the stop request or the new thread's first steps come first depends on scheduling, so
  // the race is run 20 times.
  for (int attempt = 0; attempt < 20; ++attempt) {
    FakeOutput out;
    out.player.StartAudioThread(out.host);
    WithinSeconds(
        5, [&] { out.player.StopMusic(); }, "StopMusic right after the start");
    EXPECT_TRUE(out.ring.stopped) << attempt;
    EXPECT_EQ(out.player.StopState(), -1);
  }
}

}  // namespace
}  // namespace synth_test

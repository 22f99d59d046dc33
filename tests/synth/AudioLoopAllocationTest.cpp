// Counts heap allocations made on the audio thread while it plays the
// embedded song with the program's machines.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <new>
#include <string>

#include "tests/synth/FakeAudio.h"
#include "synth/SongText.h"
#include "synth/MusicPlayer.h"
#include "tests/synth/EveryMachineSong.h"

namespace {
// One flag per thread, so allocations by the test's own thread, such as those made by GoogleTest,
// are not counted.
thread_local bool countHere = false;
std::atomic<long> allocations{0};
}  // namespace

// Replaces the allocator for the whole program. The array form calls this one, so both are
// counted.
void* operator new(std::size_t size) {
  if (countHere) allocations.fetch_add(1);
  // malloc(0) may return null, which would look like exhausted memory here, so at least one byte
  // is requested.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace synth_test {
namespace {

TEST(AudioThread, ItsLoopAllocatesNothing) {
  SineBank bank;
  std::string error;
  const std::vector<uint8_t> everyMachine = EveryMachineSong(error);
  ASSERT_FALSE(everyMachine.empty()) << error;
  const std::vector<uint8_t> embedded = EmbeddedSong();
  // The song with every machine covers code that the embedded song may not reach.
  for (const auto* song : {&everyMachine, &embedded}) {
    FakeRing ring;
    FakeHost host(ring);
    synth::MusicPlayer player;
    player.Engine().SetBankWaveReader(&bank);
    ASSERT_TRUE(player.InitAudio(ring, song->data(), song->size(), &error)) << error;
    // Counting is switched on from inside the host's callback because the flag must be set by the
    // audio thread itself.
    host.onPrepare = [] { countHere = true; };
    // Eight seconds in 3 ms steps, through many rows and notes.
    host.onSleep = [&](int64_t now) {
      if (now >= 8000000) player.RequestStop();
    };
    long before = allocations.load();
    player.StartAudioThread(host);
    while (player.StopState() != -1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    player.StopMusic();
    // Shows that the thread really rendered more than five seconds; an idle thread would also
    // allocate nothing.
    EXPECT_GT(player.FramesWritten(), 44100 * 5);
    EXPECT_EQ(allocations.load() - before, 0);
  }
}

}  // namespace
}  // namespace synth_test

// Prints the offline renderer's real-time factor on the embedded song and
// the audio thread's share of one core while the song plays in real time.
//   synth_bench [--play-seconds S]
// S defaults to 5 (0 skips the playback part). The granular machines read
// the program's bank ($VELL_BANK's file or the built-in one), as in the show.
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "data/ProgramBank.h"
#include "data/SongData.h"
#include "platform/Settings.h"
#include "platform/audio/NullAudioRing.h"
#include "platform/audio/SystemAudioHost.h"
#include "programs/SoundSeams.h"
#include "synth/bank/SynthBank.h"
#include "synth/OfflineRender.h"
#include "synth/MusicPlayer.h"

namespace {

// User and system time are added up over every thread of the process, so work the renderer hands
// to other threads would count too. 1.25 s of user and 0.5 s of system time give 1.75.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// This reads the calling thread's own clock, so it has to be called on the thread being measured.
// Two readings can only be subtracted when both came from the same thread.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The audio thread's host, noting that thread's CPU time from its start to
// its last sleep.
class MeasuringHost : public synth::AudioHost {
 public:
  int64_t Counter() override { return host_.Counter(); }
  int64_t CounterFrequency() override { return host_.CounterFrequency(); }
  void Sleep(uint32_t ms) override {
    // Only the thread noted in PrepareAudioThread can be compared with cpuAtStart_; a sleep on
    // another thread must not overwrite the figure. The reading is taken before sleeping, so it
    // covers all work up to this point.
    if (std::this_thread::get_id() == audioThread_) cpuAtLastSleep = ThreadCpuSeconds() - cpuAtStart_;
    host_.Sleep(ms);
  }
  void PrepareAudioThread() override {
    host_.PrepareAudioThread();
    // The id and the starting time are taken after the inner host has done its preparation, which
    // keeps that cost out of the figure. Both describe whichever thread makes this call.
    audioThread_ = std::this_thread::get_id();
    cpuAtStart_ = ThreadCpuSeconds();
  }
  // Atomic because the audio thread stores it while PlaybackShare loads it from another thread. It
  // stays 0 until the audio thread first sleeps.
  std::atomic<double> cpuAtLastSleep{0.0};

 private:
  platform::audio::SystemAudioHost host_{platform::audio::AudioFaultPlan{}};
  std::thread::id audioThread_;
  double cpuAtStart_ = 0.0;
};

const data::SynthBank programBank;
const synth::BankWaveReader* bank = &programBank;

void OfflineFactor(int32_t framesPerStep) {
  synth::OfflineRenderOptions options;
  options.bank = bank;
  options.seconds = 82.0;
  options.framesPerStep = framesPerStep;
  std::vector<int16_t> pcm;
  std::string error;
  double cpu0 = ProcessCpuSeconds();
  auto wall0 = std::chrono::steady_clock::now();
  // Both clocks are read just before this call and again right after it, so the song setup above
  // and the printing below are not timed.
  if (!synth::RenderSong(data::SongData, data::SongDataLength, options, pcm, error)) {
    std::fprintf(stderr, "synth_bench: %s\n", error.c_str());
    std::exit(1);
  }
  double cpu = ProcessCpuSeconds() - cpu0;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  // The factor divides by CPU time, not wall time, so other programs competing for the core
  // distort it less. 82 s of music rendered in 0.5 s of CPU time gives 164.0.
  std::printf("offline render, %5d-frame steps: %.1f s of music in %.2f s CPU (%.2f s wall): real-time factor %.1f\n",
              framesPerStep, options.seconds, cpu, wall, options.seconds / cpu);
}

void PlaybackShare(double seconds) {
  platform::audio::NullAudioRing output;
  programs::SoundRingSeam ring(output);
  MeasuringHost host;
  // Declared after the ring and the host it works with, so it is destroyed before them.
  synth::MusicPlayer player;
  player.Engine().SetBankWaveReader(bank);
  std::string error;
  if (!player.InitAudio(ring, data::SongData, data::SongDataLength, &error)) {
    std::fprintf(stderr, "synth_bench: %s\n", error.c_str());
    std::exit(1);
  }
  auto start = std::chrono::steady_clock::now();
  player.StartAudioThread(host);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Read before StopMusic, so the work of stopping is not counted and the figure belongs to the
  // wall time measured just above.
  double cpu = host.cpuAtLastSleep.load();
  player.StopMusic();
  std::printf("playback: audio thread used %.3f s CPU in %.2f s: %.2f%% of one core (%d frames written)\n", cpu, wall,
              100.0 * cpu / wall, player.FramesWritten() + int32_t(synth::AudioRing::kFrames));
}

}  // namespace

int main(int argc, char** argv) {
  double playSeconds = 5.0;
  for (int i = 1; i < argc; ++i) {
    // A trailing --play-seconds without a value fails the i + 1 test and ends in the usage text
    // with exit code 1; only --help exits with 0.
    if (std::strcmp(argv[i], "--play-seconds") == 0 && i + 1 < argc) {
      // atof gives 0 for text that is not a number, and 0 skips the playback part below.
      playSeconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: synth_bench [--play-seconds S]\n");
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 1;
    }
  }
  const char* bankFile = platform::Settings().Raw("VELL_BANK");
  std::printf("bank: %s\n", bankFile && *bankFile ? bankFile : "built into the program");
  // The same song is rendered at the live step size and at the synthesizer's largest block, so the
  // two lines show what the step size costs.
  OfflineFactor(synth::kLiveFramesPerStep);
  OfflineFactor(synth::Synthesizer::kMaxBlockFrames);
  if (playSeconds > 0) PlaybackShare(playSeconds);
  return 0;
}

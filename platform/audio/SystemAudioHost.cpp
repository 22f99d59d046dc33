/*
 * Gives the audio thread its clock, sleep and setup. PrepareAudioThread must run on the audio
 * thread itself: it records that thread's identity and start time, which Sleep compares against to
 * decide when the injected stall is due.
 */
#include "platform/audio/SystemAudioHost.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/Log.h"
#include "platform/os/ThreadPriority.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace platform::audio {

SystemAudioHost::SystemAudioHost(const AudioFaultPlan& faults) {
  if (faults.Stalls()) {
    stallAtNs_ = int64_t(faults.stallAtSeconds * 1e9);
    stallMilliseconds_ = faults.stallMilliseconds;
  }
}

int64_t SystemAudioHost::Counter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Counter returns nanoseconds, so this has to be a thousand million ticks a second.
int64_t SystemAudioHost::CounterFrequency() { return 1000000000; }

void SystemAudioHost::Sleep(uint32_t milliseconds) {
  if (stallAtNs_ >= 0 && std::this_thread::get_id() == audioThread_.load() && !stalled_.load() &&
      Counter() - threadStartNs_.load() >= stallAtNs_) {
    stalled_.store(true);
    Log("audio", LogLevel::Note, "the audio thread stalls for %u ms (injected fault)", stallMilliseconds_);
    // Replaces the requested time: Sleep(5) with a 1500 ms stall sleeps 1500 ms. Since stalled_ is
    // already set, later sleeps keep their own length.
    milliseconds = stallMilliseconds_;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetDenormalsAreZero() {
#if defined(__SSE__) || defined(__x86_64__)
  constexpr unsigned kDenormalsAreZero = 0x0040;
  // The control register belongs to the calling thread, so this must run on the audio thread;
  // OR-ing keeps the other mode bits.
  _mm_setcsr(_mm_getcsr() | kDenormalsAreZero);
#endif
}

void SystemAudioHost::PrepareAudioThread() {
  threadStartNs_.store(Counter());
  audioThread_.store(std::this_thread::get_id());
  std::string why;
  if (!platform::os::RaiseThreadToRealTime(&why)) {
    // Said once per process, however many audio threads start.
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
      Log("audio", LogLevel::Warning, "real-time priority refused (%s); the audio thread runs at normal priority",
          why.c_str());
  }
  SetDenormalsAreZero();
}

}  // namespace platform::audio

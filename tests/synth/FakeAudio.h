// A ring and host whose play cursor and counter move only when a test (or
// the audio thread's own sleep) moves them.
#pragma once

#include <atomic>
#include <cstring>
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "synth/AudioRing.h"

namespace synth_test {

class FakeRing : public synth::AudioRing {
 public:
  FakeRing() : samples(size_t(kFrames) * 2, 0x5555) {}

  bool Play() override {
    ++plays;
    return playSucceeds;
  }
  void Stop() override { stopped = true; }
  uint32_t PlayCursor() override { return cursorFrame.load() % kFrames * kBytesPerFrame; }
  // Wraps like the device ring: the second region starts at the ring start.
  bool Lock(uint32_t offset, uint32_t bytes, synth::RingRegions& r) override {
    if (!lockSucceeds || offset >= kBytes || bytes > kBytes) return false;
    r = {};
    r.first = samples.data() + offset / 2;
    r.firstBytes = std::min(bytes, kBytes - offset);
    if (r.firstBytes < bytes) {
      r.second = samples.data();
      r.secondBytes = bytes - r.firstBytes;
    }
    return true;
  }
  void Unlock(const synth::RingRegions& r) override {
    ++unlocks;
    if (!capturing) return;
    captured.insert(captured.end(), r.first, r.first + r.firstBytes / 2);
    if (r.second) captured.insert(captured.end(), r.second, r.second + r.secondBytes / 2);
  }

  std::vector<int16_t> samples;
  std::atomic<uint32_t> cursorFrame{0};
  std::atomic<bool> stopped{false};
  bool playSucceeds = true;
  bool lockSucceeds = true;
  int plays = 0;
  std::atomic<int> unlocks{0};
  // When set, everything unlocked is appended here, in writing order.
  bool capturing = false;
  std::vector<int16_t> captured;
};

// Time in microseconds; the counter runs at 1 MHz plus a skew a test can add.
class FakeHost : public synth::AudioHost {
 public:
  explicit FakeHost(FakeRing& ring) : ring_(ring) {}

  int64_t Counter() override { return micros.load() + skewMicros.load(); }
  int64_t CounterFrequency() override { return 1000000; }
  // Sleeping on the audio thread moves the world forward: the cursor
  // advances with time, then the test's hook runs.
  void Sleep(uint32_t ms) override {
    if (std::this_thread::get_id() != audioThread_) {
      std::this_thread::yield();
      return;
    }
    int64_t now = micros.fetch_add(int64_t(ms) * 1000) + int64_t(ms) * 1000;
    if (cursorFollowsTime) ring_.cursorFrame.store(uint32_t(now * 44100 / 1000000));
    if (onSleep) onSleep(now);
  }
  void PrepareAudioThread() override {
    audioThread_ = std::this_thread::get_id();
    if (onPrepare) onPrepare();
  }

  std::atomic<int64_t> micros{0};
  std::atomic<int64_t> skewMicros{0};
  bool cursorFollowsTime = true;
  std::function<void(int64_t)> onSleep;
  std::function<void()> onPrepare;

 private:
  FakeRing& ring_;
  std::atomic<std::thread::id> audioThread_{};
};

}  // namespace synth_test

// The audio thread and the music clock of the Synthesizer.
#include <algorithm>
#include <cmath>

#include "synth/Synthesizer.h"

namespace synth {

namespace {
constexpr int32_t kRingFrames = int32_t(AudioRing::kFrames);
constexpr int32_t kThreadSleepMs = 3;
constexpr int32_t kRingMilliseconds = 2000;
constexpr int32_t kResyncMilliseconds = 500;
}  // namespace

bool Synthesizer::InitAudio(AudioRing& ring, const uint8_t* song, size_t size, std::string* error,
                            const MachineCreator& creator) {
  ring_ = &ring;
  RingRegions whole;
  if (ring.Lock(0, AudioRing::kBytes, whole)) {
    std::fill_n(whole.first, whole.firstBytes / 2, int16_t(0));
    if (whole.second) std::fill_n(whole.second, whole.secondBytes / 2, int16_t(0));
    ring.Unlock(whole);
  }
  blockBuffer_.assign(size_t(2) * kMaxBlockFrames, 0.0f);
  bool loaded = LoadSong(song, size, error, creator);
  AllocateMixBuffers();
  return loaded;
}

void Synthesizer::StartAudioThread(AudioHost& host) {
  if (threadStarted_ || ring_ == nullptr) return;
  // Set before the thread exists: a StopMusic that comes before the thread's
  // first instruction must not be overwritten by the thread starting up.
  stopRequest_.store(0);
  silentRenderDone_.store(startFrame_.load() > 0 ? 0 : 1);
  threadStarted_ = true;
  thread_ = std::thread([this, &host] { AudioThread(host); });
  // The silent part is not heard, so the clock starts when it is done.
  while (silentRenderDone_.load() == 0) host.Sleep(1);
  StartClock(host);
}

void Synthesizer::StartClock(AudioHost& host) {
  host_ = &host;
  counterOrigin_ = host.Counter();
  elapsedSeconds_ = 0.0;
  clockOffset_ = 0;
}

void Synthesizer::AudioThread(AudioHost& host) {
  host.PrepareAudioThread();
  if (blockBuffer_.empty()) blockBuffer_.assign(size_t(2) * kMaxBlockFrames, 0.0f);
  if (startFrame_.load() > 0) {
    // On this thread, so the grains and the noise draw from its generator
    // exactly as they would have while these frames played.
    const int64_t start = RenderSilently(startFrame_.load(), kLiveStepFrames, blockBuffer_.data());
    startFrame_.store(int32_t(start));
    // The ring holds the song from the start frame on, one ring length behind.
    framesWritten_.store(int32_t(start) - int32_t(AudioRing::kFrames));
    silentRenderDone_.store(1);
  }
  if (ring_ == nullptr || !ring_->Play()) {
    stopRequest_.store(-1);
    return;
  }
  while (stopRequest_.load() == 0) {
    int32_t position = writePosition_.load();
    int32_t available = PlayCursorDistance(position);
    int32_t n = RenderNext(blockBuffer_.data(), available);
    if (n > 0) {
      audioBusy_.store(1);
      WriteToRing(blockBuffer_.data(), position, n);
      writePosition_.store((position + n) % kRingFrames);
      framesWritten_.store(framesWritten_.load() + n);
      audioBusy_.store(0);
    }
    FinishFrames(n);
    host.Sleep(kThreadSleepMs);
  }
  ring_->Stop();
  stopRequest_.store(-1);
}

void Synthesizer::WriteToRing(const float* block, int32_t position, int32_t n) {
  RingRegions regions;
  uint32_t bytes = uint32_t(n) * AudioRing::kBytesPerFrame;
  // A refused lock loses this block's sound but not its time: the counters
  // still advance, so the clock and the song stay in step.
  if (!ring_->Lock(uint32_t(position) * AudioRing::kBytesPerFrame, bytes, regions)) return;
  int32_t samples = 2 * n;
  int32_t firstSamples = std::min(int32_t(regions.firstBytes / 2), samples);
  if (regions.first) ConvertToPcm16(block, regions.first, firstSamples);
  if (regions.second) {
    int32_t secondSamples = std::min(int32_t(regions.secondBytes / 2), samples - firstSamples);
    ConvertToPcm16(block + firstSamples, regions.second, secondSamples);
  }
  ring_->Unlock(regions);
}

int32_t Synthesizer::PlayCursorDistance(int32_t w) {
  if (ring_ == nullptr) return 0;
  int64_t play = int64_t(ring_->PlayCursor() / AudioRing::kBytesPerFrame);
  int64_t d = ((play - w) % kRingFrames + kRingFrames) % kRingFrames;
  return d <= kMaxBlockFrames ? int32_t(d) : 0;
}

uint32_t Synthesizer::GetMusicTime() {
  if (host_ == nullptr) return 0;
  int32_t heard = framesWritten_.load();
  if (audioBusy_.load() == 0) heard += PlayCursorDistance(writePosition_.load());
  int32_t audio = int32_t(float(heard) / 44.1f);
  // Until the first frame after the start is heard the clock stands at the
  // start (0 for a run from the beginning).
  const int32_t startMs = int32_t(float(startFrame_.load()) / 44.1f);
  if (audio <= startMs) return uint32_t(startMs);

  int64_t now = host_->Counter();
  int64_t frequency = std::max<int64_t>(host_->CounterFrequency(), 1);
  elapsedSeconds_ += double(now - counterOrigin_) / double(frequency);
  counterOrigin_ = now;

  double raw = elapsedSeconds_ * 1000.0 - kRingMilliseconds + startMs + clockOffset_;
  int32_t t = raw > startMs ? int32_t(std::trunc(raw)) : startMs;
  if (std::abs(int64_t(t) - audio) > kResyncMilliseconds) clockOffset_ += audio - t;
  return uint32_t(t);
}

void Synthesizer::RequestStop() {
  int32_t running = 0;
  stopRequest_.compare_exchange_strong(running, 1);
}

void Synthesizer::StopMusic() {
  if (!threadStarted_) return;
  RequestStop();
  while (stopRequest_.load() != -1) {
    if (host_) host_->Sleep(1);
  }
  if (thread_.joinable()) thread_.join();
}

}  // namespace synth

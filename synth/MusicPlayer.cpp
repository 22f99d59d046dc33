#include "synth/MusicPlayer.h"

#include <algorithm>

#include "synth/SteppedRender.h"

namespace synth {

namespace {
constexpr int32_t kRingFrames = int32_t(AudioRing::kFrames);
constexpr int32_t kThreadSleepMs = 3;
constexpr int32_t kMaxBlockFrames = Synthesizer::kMaxBlockFrames;
}  // namespace

MusicPlayer::~MusicPlayer() {
  // The thread uses every member: a stalled one is waited out here.
  if (!StopMusic() && thread_.joinable()) thread_.join();
}

bool MusicPlayer::InitAudio(AudioRing& ring, const uint8_t* song, size_t size, std::string* error,
                            const MachineCreator& creator, platform::Random* random) {
  ring_ = &ring;
  RingRegions whole;
  if (ring.Lock(0, AudioRing::kBytes, whole)) {
    std::fill_n(whole.first, whole.firstBytes / 2, int16_t(0));
    if (whole.second) std::fill_n(whole.second, whole.secondBytes / 2, int16_t(0));
    ring.Unlock(whole);
  }
  blockBuffer_.assign(size_t(2) * kMaxBlockFrames, 0.0f);
  platform::Random fresh;
  bool loaded = synthesizer_.LoadSong(song, size, random ? *random : fresh, error, creator);
  synthesizer_.AllocateMixBuffers();
  return loaded;
}

void MusicPlayer::StartAudioThread(AudioHost& host) {
  if (threadStarted_ || ring_ == nullptr) return;
  host_ = &host;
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

void MusicPlayer::StartClock(AudioHost& host) {
  host_ = &host;
  clock_.Start(host.Counter());
}

void MusicPlayer::AudioThread(AudioHost& host) {
  host.PrepareAudioThread();
  if (blockBuffer_.empty()) blockBuffer_.assign(size_t(2) * kMaxBlockFrames, 0.0f);
  if (startFrame_.load() > 0) {
    // On this thread, so the grains and the noise draw from its generator
    // exactly as they would have while these frames played.
    const int64_t start = RenderSilently(synthesizer_, startFrame_.load(), kLiveFramesPerStep, blockBuffer_.data());
    startFrame_.store(int32_t(start));
    // The ring holds the song from the start frame on, one ring length behind.
    progress_.store(Pack({Progress().writePosition, int32_t(start) - int32_t(AudioRing::kFrames)}));
    silentRenderDone_.store(1);
  }
  if (ring_ == nullptr || !ring_->Play()) {
    stopRequest_.store(-1);
    return;
  }
  while (stopRequest_.load() == 0) {
    const RingProgress progress = Progress();
    int32_t available = PlayCursorDistance(progress.writePosition);
    int32_t n = synthesizer_.RenderNext(blockBuffer_.data(), available);
    if (n > 0) {
      WriteToRing(blockBuffer_.data(), progress.writePosition, n);
      progress_.store(Pack({(progress.writePosition + n) % kRingFrames, progress.framesWritten + n}));
    }
    synthesizer_.FinishFrames(n);
    host.Sleep(kThreadSleepMs);
  }
  ring_->Stop();
  stopRequest_.store(-1);
}

void MusicPlayer::WriteToRing(const float* block, int32_t position, int32_t n) {
  RingRegions regions;
  uint32_t bytes = uint32_t(n) * AudioRing::kBytesPerFrame;
  // A refused lock loses this block's sound but not its time: the counters
  // still advance, so the clock and the song stay in step.
  if (!ring_->Lock(uint32_t(position) * AudioRing::kBytesPerFrame, bytes, regions)) return;
  int32_t samples = 2 * n;
  int32_t firstSamples = std::min(int32_t(regions.firstBytes / 2), samples);
  if (regions.first) synthesizer_.ConvertToPcm16(block, regions.first, firstSamples);
  if (regions.second) {
    int32_t secondSamples = std::min(int32_t(regions.secondBytes / 2), samples - firstSamples);
    synthesizer_.ConvertToPcm16(block + firstSamples, regions.second, secondSamples);
  }
  ring_->Unlock(regions);
}

int32_t MusicPlayer::PlayCursorDistance(int32_t w) {
  if (ring_ == nullptr) return 0;
  int64_t play = int64_t(ring_->PlayCursor() / AudioRing::kBytesPerFrame);
  int64_t d = ((play - w) % kRingFrames + kRingFrames) % kRingFrames;
  return d <= kMaxBlockFrames ? int32_t(d) : 0;
}

float MusicPlayer::GetMusicTime() {
  if (host_ == nullptr) return 0.0f;
  // The frames written so far and the place they end, from the same block;
  // the cursor read after them is only newer, and what the ring holds up to
  // it is what that count says.
  const RingProgress progress = Progress();
  return MusicSeconds(clock_.Read(HeardFrame(progress), progress.framesWritten, startFrame_.load(), *host_));
}

void MusicPlayer::RequestStop() {
  int32_t running = 0;
  stopRequest_.compare_exchange_strong(running, 1);
}

bool MusicPlayer::StopMusic() {
  if (!threadStarted_) return true;
  RequestStop();
  const int64_t asked = host_->Counter();
  const int64_t limit = kStopWaitMilliseconds * std::max<int64_t>(host_->CounterFrequency(), 1) / 1000;
  while (stopRequest_.load() != -1) {
    if (host_->Counter() - asked > limit) {
      // The thread leaves its loop when it wakes; until then nothing may
      // play, so the ring is stopped here.
      ring_->Stop();
      return false;
    }
    host_->Sleep(1);
  }
  if (thread_.joinable()) thread_.join();
  return true;
}

}  // namespace synth

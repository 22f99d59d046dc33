/*
 * Plays the ring through an SDL device and falls back to a clock when the device is lost. SDL's
 * callback takes frames from memory_ and advances cursorFrame_, while Unlock publishes new frames
 * under the device lock. Nothing here watches the device in the background: PlayCursor checks for
 * a loss when it is called, and SwitchToClock then hands the position over to clock_. From then on
 * lost_ stays set for the life of the ring.
 */
#include "platform/audio/SdlAudioRing.h"

#include <SDL.h>

#include <chrono>
#include <cstring>

#include "platform/Log.h"

namespace platform::audio {

DeviceGuid DeviceGuidForName(const std::string& name) {
  // Two FNV-1a passes with different offsets fill the 16 bytes.
  DeviceGuid guid{};
  uint64_t halves[2] = {1469598103934665603ull, 7809847782465536322ull};
  for (uint64_t& h : halves)
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  std::memcpy(guid.data(), halves, sizeof halves);
  return guid;
}

namespace {

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool IsNullGuid(const uint8_t* guid) {
  if (guid == nullptr) return true;
  for (int i = 0; i < 16; ++i)
    if (guid[i] != 0) return false;
  return true;
}

// The device name whose identifier is `guid`, or empty for the default.
std::string FindDeviceName(const uint8_t* guid) {
  if (IsNullGuid(guid)) return {};
  int count = SDL_GetNumAudioDevices(0);
  // Identifiers depend on the name alone, so of two devices with the same name the first one
  // listed is taken.
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name && std::memcmp(DeviceGuidForName(name).data(), guid, 16) == 0) return name;
  }
  Log("audio", LogLevel::Warning, "the requested output device is not present; using the default");
  return {};
}

}  // namespace

std::unique_ptr<SdlAudioRing> SdlAudioRing::Open(const uint8_t* guid, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudioRing> ring(new SdlAudioRing());
  std::string name = FindDeviceName(guid);
  SDL_AudioSpec want{}, have{};
  want.freq = int(kFramesPerSecond);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioRing::Callback;
  want.userdata = ring.get();
  // The final 0 allows no format changes, so SDL converts where needed and the callback can count
  // on 4-byte frames. The device opens paused; Play starts it.
  ring->device_ = SDL_OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have, 0);
  if (ring->device_ == 0) {
    error = std::string("SDL audio: ") + SDL_GetError();
    // Balances the successful init above, which the destructor skips when device_ is 0.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;  // device_ is 0, so the destructor closes nothing
  }
  ring->deviceName_ = name.empty() ? std::string("default (") + SDL_GetCurrentAudioDriver() + ")" : name;
  return ring;
}

SdlAudioRing::~SdlAudioRing() {
  if (device_ != 0) {
    // Closing ends the callback before memory_ and the atomics it uses are destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlAudioRing::Callback(void* self, uint8_t* stream, int length) {
  auto* ring = static_cast<SdlAudioRing*>(self);
  uint32_t frames = uint32_t(length) / kBytesPerFrame;
  // SDL does not clear the buffer beforehand, so silence has to be written. The cursor stays put
  // meanwhile.
  if (!ring->playing_.load() || ring->lost_.load()) {
    std::memset(stream, 0, size_t(length));
    return;
  }
  uint32_t cursor = ring->cursorFrame_.load();
  ring->memory_.Play(cursor, reinterpret_cast<int16_t*>(stream), frames);
  ring->cursorFrame_.store((cursor + frames) % kFrames);
}

bool SdlAudioRing::Play() {
  // The start time and cursor are set before playing_, because PlayCursor and the callback rely on
  // them once it is true.
  playStartNs_.store(NowNs());
  cursorFrame_.store(0);
  playing_.store(true);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioRing::Stop() {
  playing_.store(false);
  SDL_PauseAudioDevice(device_, 1);
  std::lock_guard lock(clockMutex_);
  clock_.Stop();
}

void SdlAudioRing::SwitchToClock(const char* reason) {
  std::lock_guard lock(clockMutex_);
  // Checked under the mutex so that two threads noticing the loss start the clock once; a second
  // start would pull the cursor back to the frame where the callback stopped.
  if (lost_.load()) return;
  clock_.Start(cursorFrame_.load());
  lost_.store(true);
  Log("audio", LogLevel::Warning, "%s; the music continues on the null output", reason);
}

void SdlAudioRing::SimulateDeviceLoss() { SwitchToClock("output device lost (simulated)"); }

void SdlAudioRing::ScheduleDeviceLoss(double secondsAfterPlay) {
  lossAfterNs_.store(secondsAfterPlay < 0 ? -1 : int64_t(secondsAfterPlay * 1e9));
}

uint32_t SdlAudioRing::PlayCursor() {
  const int64_t lossAfter = lossAfterNs_.load();
  if (lossAfter >= 0 && !lost_.load() && playing_.load() && NowNs() - playStartNs_.load() >= lossAfter)
    SwitchToClock("output device lost (injected fault)");
  // A paused device reports a different status, so stopped while playing means the device is gone.
  if (!lost_.load() && playing_.load() && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED)
    SwitchToClock("the output device vanished");
  if (lost_.load()) {
    std::lock_guard lock(clockMutex_);
    return clock_.Frame() * kBytesPerFrame;
  }
  return cursorFrame_.load() * kBytesPerFrame;
}

bool SdlAudioRing::Lock(uint32_t byteOffset, uint32_t byteCount, SoundRegions& regions) {
  return memory_.Lock(byteOffset, byteCount, regions);
}

void SdlAudioRing::Unlock(const SoundRegions& regions) {
  // The callback reads the ring under the device lock; publishing under it
  // too means a period never mixes old and new frames mid-copy.
  SDL_LockAudioDevice(device_);
  memory_.Commit(regions);
  SDL_UnlockAudioDevice(device_);
}

}  // namespace platform::audio

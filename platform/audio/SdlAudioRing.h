// The ring over an SDL2 output device (PulseAudio, PipeWire, ALSA or
// whatever SDL finds): the device callback plays the ring at the play cursor
// and advances it. If the device vanishes mid-show the cursor carries on
// with the clock, as on the null output, so the show keeps its timing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/ClockCursor.h"
#include "platform/audio/RingMemory.h"
#include "platform/audio/SoundRing.h"

namespace platform::audio {

using DeviceGuid = std::array<uint8_t, 16>;

class SdlAudioRing final : public SoundRing {
 public:
  // Opens the output device whose name gives `guid` (see DeviceGuidForName),
  // or the default device when guid is null, all zero or matches no device.
  // Returns null with `error` set when no device opens.
  static std::unique_ptr<SdlAudioRing> Open(const uint8_t* guid, std::string& error);
  ~SdlAudioRing() override;

  bool Play() override;
  void Stop() override;
  uint32_t PlayCursor() override;
  bool Lock(uint32_t byteOffset, uint32_t byteCount, SoundRegions& regions) override;
  void Unlock(const SoundRegions& regions) override;

  const std::string& DeviceName() const { return deviceName_; }
  // Switches to the clock-driven cursor as a vanished device would.
  void SimulateDeviceLoss();
  // Makes the device vanish that many seconds after the next Play (a fault
  // injected from VELL_AUDIO_FAULT; see AudioFault.h).
  void ScheduleDeviceLoss(double secondsAfterPlay);
  bool OnNullOutput() const { return lost_.load(); }

 private:
  SdlAudioRing() = default;
  static void Callback(void* self, uint8_t* stream, int length);
  void SwitchToClock(const char* reason);

  uint32_t device_ = 0;
  std::string deviceName_;
  RingMemory memory_;
  std::atomic<uint32_t> cursorFrame_{0};
  std::atomic<bool> playing_{false};
  std::atomic<bool> lost_{false};
  // Steady-clock nanoseconds: when Play started, and the scheduled loss after it (-1: none).
  std::atomic<int64_t> playStartNs_{0};
  std::atomic<int64_t> lossAfterNs_{-1};
  std::mutex clockMutex_;
  ClockCursor clock_;
};

// A stable 16-byte identifier for an output device name, so a headset
// runtime can name its device the way a GUID would.
DeviceGuid DeviceGuidForName(const std::string& name);

}  // namespace platform::audio

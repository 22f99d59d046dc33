#include "programs/ProgramMusic.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/Log.h"
#include "platform/audio/OpenAudioRing.h"
#include "platform/audio/SystemAudioHost.h"
#include "programs/SoundSeams.h"

namespace programs {
namespace {

struct MusicState {
  synth::MusicPlayer player;
  std::unique_ptr<platform::audio::SoundRing> output;
  std::optional<programs::SoundRingSeam> ring;  // on `output` once it is open
  platform::audio::SystemAudioHost host;
  programs::SystemHostSeam hostSeam{host};
  const synth::BankWaveReader* bank = nullptr;
  double startSeconds = 0.0;
};

MusicState& State() {
  static MusicState* state = new MusicState();  // lives until the process ends
  return *state;
}

}  // namespace

synth::MusicPlayer& TheMusicPlayer() { return State().player; }

void SetMusicBank(const synth::BankWaveReader* bank) { State().bank = bank; }

void SetMusicStart(double seconds) { State().startSeconds = seconds; }

void StartMusic(const uint8_t* deviceGuid, const uint8_t* song, uint32_t length) {
  MusicState& state = State();
  if (state.ring) return;  // already playing
  state.output = platform::audio::OpenAudioRing(deviceGuid);
  state.ring.emplace(*state.output);
  state.player.Engine().SetBankWaveReader(state.bank);
  std::string error;
  if (!state.player.InitAudio(*state.ring, song, length, &error))
    platform::Log("music", platform::LogLevel::Error, "%s; playing silence", error.c_str());
  state.player.SetStartFrame(int32_t(state.startSeconds * 44100.0));
  state.player.StartAudioThread(state.hostSeam);
}

void StartMusic(const uint8_t* song, uint32_t length) { StartMusic(nullptr, song, length); }

uint32_t GetMusicTime() { return State().player.GetMusicTime(); }

void StopMusic() { State().player.StopMusic(); }

}  // namespace programs

#include "programs/ProgramMusic.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/audio/OpenAudioRing.h"
#include "platform/audio/SystemAudioHost.h"

namespace programs {
namespace {

struct MusicState {
  synth::Synthesizer synthesizer;
  std::unique_ptr<synth::AudioRing> ring;
  platform::audio::SystemAudioHost host;
  const synth::BankWaveReader* bank = nullptr;
  double startSeconds = 0.0;
};

MusicState& State() {
  static MusicState* state = new MusicState();  // lives until the process ends
  return *state;
}

}  // namespace

synth::Synthesizer& TheSynthesizer() { return State().synthesizer; }

void SetMusicBank(const synth::BankWaveReader* bank) { State().bank = bank; }

void SetMusicStart(double seconds) { State().startSeconds = seconds; }

void StartMusic(const uint8_t* deviceGuid, const uint8_t* song, uint32_t length) {
  MusicState& state = State();
  if (state.ring) return;  // already playing
  state.ring = platform::audio::OpenAudioRing(deviceGuid);
  state.synthesizer.SetBankWaveReader(state.bank);
  std::string error;
  if (!state.synthesizer.InitAudio(*state.ring, song, length, &error))
    std::fprintf(stderr, "music: %s; playing silence\n", error.c_str());
  state.synthesizer.SetStartFrame(int32_t(state.startSeconds * 44100.0));
  state.synthesizer.StartAudioThread(state.host);
}

void StartMusic(const uint8_t* song, uint32_t length) { StartMusic(nullptr, song, length); }

uint32_t GetMusicTime() { return State().synthesizer.GetMusicTime(); }

void StopMusic() { State().synthesizer.StopMusic(); }

}  // namespace programs

/*
 * Holds the process's one music state and joins the player to the sound output and the host clock
 * through the adapters. The bank and the starting second are only stored when set; StartMusic
 * applies them, so they must be set before it. After that the frame loop reads the clock until
 * StopMusic ends the sound. The filled ring adapter marks the music as started and is not emptied
 * by stopping, so the music starts once per process.
 */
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

// The two adapters keep references to what `output` and `host` hold, so neither may be replaced
// while the audio thread can still use them.
struct MusicState {
  synth::MusicPlayer player;
  std::unique_ptr<platform::audio::SoundRing> output;
  std::optional<programs::SoundRingSeam> ring;  // on `output` once it is open
  // Made with the faults the run asks for, read once for the ring and the host.
  std::optional<platform::audio::SystemAudioHost> host;
  std::optional<programs::SystemHostSeam> hostSeam;
  const synth::BankWaveReader* bank = nullptr;
  double startSeconds = 0.0;
  bool stuckSaid = false;  // the stalled audio thread is said once
};

MusicState& State() {
  // Never deleted, so an audio thread that outlasted StopMusic's wait does not lose its player to
  // static destruction at exit.
  static MusicState* state = new MusicState();  // lives until the process ends
  return *state;
}

}  // namespace

synth::MusicPlayer& TheMusicPlayer() { return State().player; }

void SetMusicBank(const synth::BankWaveReader* bank) { State().bank = bank; }

void SetMusicStart(double seconds) { State().startSeconds = seconds; }

void StartMusic(const uint8_t* deviceGuid, const uint8_t* song, uint32_t length, platform::Random* random) {
  MusicState& state = State();
  if (state.ring) return;  // already playing
  const platform::audio::AudioFaultPlan faults = platform::audio::AudioFaultPlanFromEnvironment();
  state.output = platform::audio::OpenAudioRing(deviceGuid, faults);
  state.ring.emplace(*state.output);
  state.host.emplace(faults);
  state.hostSeam.emplace(*state.host);
  state.player.Engine().SetBankWaveReader(state.bank);
  std::string error;
  // A failed load does not return: the audio thread is still started below.
  if (!state.player.InitAudio(*state.ring, song, length, &error, {}, random))
    platform::Log("music", platform::LogLevel::Error, "%s; playing silence", error.c_str());
  // Converted to whole frames, any fraction dropped: 0.5 s is half of kSampleRate. Set before the
  // thread starts.
  state.player.SetStartFrame(int32_t(state.startSeconds * synth::kSampleRate));
  state.player.StartAudioThread(*state.hostSeam);
}

void StartMusic(const uint8_t* song, uint32_t length, platform::Random* random) {
  StartMusic(nullptr, song, length, random);
}

float GetMusicTime() {
  MusicState& state = State();
  const float t = state.player.GetMusicTime();
  if (state.player.AudioThreadStuck() && !state.stuckSaid) {
    // Not cleared again, so a second stall in the same run is not logged.
    state.stuckSaid = true;
    platform::Log("music", platform::LogLevel::Warning,
                  "the audio thread has written nothing for %g s; the show's clock runs on without it",
                  synth::MusicClock::kStuckSeconds);
  }
  return t;
}

void StopMusic() {
  if (!State().player.StopMusic())
    platform::Log("music", platform::LogLevel::Warning,
                  "the audio thread did not stop within %lld ms; the sound is stopped without it",
                  static_cast<long long>(synth::MusicPlayer::kStopWaitMilliseconds));
}

}  // namespace programs

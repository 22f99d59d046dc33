// The program-wide synthesizer: loads a song into machines, sequences its
// rows, mixes blocks along its connections, and (through the seams of
// AudioRing.h) feeds a looping output ring from an audio thread of its own
// while the main thread reads the music clock.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "synth/AudioRing.h"
#include "synth/SongReader.h"
#include "synth/klyMachine.h"
#include "synth/machines/DspTables.h"

namespace synth {

// Makes the machine for one block; CreateMachine in the program, recording
// fixtures in tests.
using MachineCreator = std::function<std::unique_ptr<klyMachine>(const MachineBlock&)>;

class Synthesizer {
 public:
  static constexpr int32_t kMaxBlockFrames = 44100;
  static constexpr int32_t kMixBufferFrames = 88200;
  static constexpr int32_t kStartMasterVolume = 254;
  // Frames the audio thread's 3 ms sleep frees on an idle system: the step
  // of offline renders and of silent renders.
  static constexpr int32_t kLiveStepFrames = 132;

  Synthesizer();
  ~Synthesizer();
  Synthesizer(const Synthesizer&) = delete;
  Synthesizer& operator=(const Synthesizer&) = delete;

  // ---- Song loading -------------------------------------------------------

  // Builds the shared tables (drawing the noise from the calling thread's
  // generator), reads the song and creates its machines. The bytes must stay
  // alive and unchanged while the synthesizer runs. On a malformed song
  // returns false with a message naming the offset and field, and leaves a
  // silent song in place so the clock still runs.
  bool LoadSong(const uint8_t* song, size_t size, std::string* error = nullptr,
                const MachineCreator& creator = {});
  // Bank for sampled machines of the next LoadSong; may be null.
  void SetBankWaveReader(const BankWaveReader* bank) { bank_ = bank; }
  void AllocateMixBuffers();

  // ---- Sequencer and mixer (audio thread once it runs) ---------------------

  void RowTick();
  // Renders `frames` (1 .. 44100) into output (2 * frames floats).
  void RenderBlock(float* output, int32_t frames);
  void ClearMixBuffers(int32_t floatCount);
  static void MixAdd(const float* source, float* destination, float gain, int32_t floatCount);

  // The driving rule, split so a driver can convert a block before the row
  // tick that may change masterVolume: RenderNext renders
  // n = min(framesLeftInRow, wanted) frames into output (none when n is 0)
  // and returns n; FinishFrames(n) then counts them and ticks at the row end.
  int32_t RenderNext(float* output, int32_t wanted);
  void FinishFrames(int32_t frames);

  // Renders `frames` with the driving rule as the audio thread applies it on
  // an idle system: each step frees `step` more frames, a row boundary cuts a
  // step and its remainder is asked for with the next one. `sink` (may be
  // empty) gets every block. `block` holds 2 * kMaxBlockFrames floats.
  void RenderStepped(int64_t frames, int32_t step, float* block,
                     const std::function<void(const float*, int32_t)>& sink);
  // Renders at least `from` frames without output, by the same rule, up to
  // the first frame at or after `from` where a drive from the start has no
  // frames left over from a row cut; returns that frame. Whatever then
  // renders from there by the rule sounds as in a drive from the start.
  int64_t RenderSilently(int64_t from, int32_t step, float* block);

  // masterVolume * s * 127 in single precision, truncated, clamped to 16 bits.
  void ConvertToPcm16(const float* source, int16_t* destination, int32_t count) const;

  // ---- Audio output and clock ----------------------------------------------

  // Clears the ring to silence, allocates the block buffer, loads the song
  // and the mix buffers. False only when the song is malformed (the ring is
  // still usable and the silent song plays).
  bool InitAudio(AudioRing& ring, const uint8_t* song, size_t size, std::string* error = nullptr,
                 const MachineCreator& creator = {});
  // The music starts `frames` into the song: the audio thread first renders
  // them without output, so from there on the rows, voices and the random
  // draws of its grains and noise are those of a run from the start; the
  // clock then reads from that point. Before StartAudioThread.
  void SetStartFrame(int32_t frames) { startFrame_.store(std::max(frames, 0)); }
  // Where the music started: a step or two after the frame asked for
  // (see RenderSilently). Once StartAudioThread has returned.
  int32_t StartFrame() const { return startFrame_.load(); }
  // Starts the audio thread on the ring given to InitAudio; with a start
  // frame, returns once the thread has rendered up to it.
  void StartAudioThread(AudioHost& host);
  // Sets the clock's origin to now; StartAudioThread does this for the program.
  void StartClock(AudioHost& host);
  // The thread's body; public so tests can run it synchronously.
  void AudioThread(AudioHost& host);
  // Milliseconds of music heard; 0 until the first frame is heard. Main thread.
  uint32_t GetMusicTime();
  // Asks the audio thread to stop and waits until it has stopped the ring.
  // Returns at once when the thread never ran or has already ended.
  void StopMusic();
  // The non-blocking half of StopMusic.
  void RequestStop();
  // Frames from ring position w to the play cursor; 0 when more than a
  // second (the writer fell behind, or the cursor is just behind w).
  int32_t PlayCursorDistance(int32_t w);
  // Writes n converted frames of `block` at ring frame `position`.
  void WriteToRing(const float* block, int32_t position, int32_t n);

  // ---- Read-only views (tools, tests) --------------------------------------

  const SongLayout& Layout() const { return layout_; }
  klyMachine* Machine(int32_t index) const;
  DspTables& Tables() { return tables_; }
  const float* MixBuffer(int32_t index) const { return mixBuffers_[size_t(index)].data(); }
  bool Fed(int32_t index) const { return fed_[size_t(index)] != 0; }

  int32_t Tempo() const { return tempo_; }
  int32_t RowsPerBeat() const { return rowsPerBeat_; }
  int32_t SamplesPerRow() const { return samplesPerRow_; }
  int32_t FramesLeftInRow() const { return framesLeftInRow_; }
  int32_t RowCounter() const { return rowCounter_; }
  int32_t MasterVolume() const { return masterVolume_; }

  int32_t WritePosition() const { return writePosition_.load(); }
  int32_t FramesWritten() const { return framesWritten_.load(); }
  int32_t StopState() const { return stopRequest_.load(); }

 private:
  // The idle audio thread's play cursor: `step` more frames each wake-up.
  struct StepDrive {
    explicit StepDrive(int32_t freed) : step(std::clamp(freed, 1, kMaxBlockFrames)) {}
    int32_t step;
    int64_t done = 0;
    int64_t cursor = 0;
    int32_t idleSteps = 0;
  };
  // One wake-up of the drive, rendering no further than `limit`; false once
  // the song has rendered nothing for longer than any row can hold.
  bool DriveStep(StepDrive& drive, int64_t limit, float* block,
                 const std::function<void(const float*, int32_t)>& sink);
  void LoadSilentSong();
  // Sequencer state as a freshly loaded song starts it.
  void ResetSequencer();
  bool IsRendered(int32_t machine) const;

  DspTables tables_;
  const BankWaveReader* bank_ = nullptr;
  std::vector<uint8_t> silentSong_;
  SongLayout layout_;
  std::vector<std::unique_ptr<klyMachine>> machines_;

  int32_t tempo_ = 0;
  int32_t rowsPerBeat_ = 0;
  int32_t samplesPerRow_ = 0;
  int32_t framesLeftInRow_ = 0;
  int32_t rowCounter_ = 0;
  int32_t masterVolume_ = kStartMasterVolume;

  std::vector<std::vector<float>> mixBuffers_;
  std::vector<int32_t> fed_;

  // Shared between the audio thread and the main thread.
  std::atomic<int32_t> stopRequest_{0};  // 0 running, 1 stop asked, -1 ended
  std::atomic<int32_t> audioBusy_{0};
  std::atomic<int32_t> framesWritten_{-int32_t(AudioRing::kFrames)};
  std::atomic<int32_t> writePosition_{0};
  std::atomic<int32_t> silentRenderDone_{0};
  std::atomic<int32_t> startFrame_{0};

  AudioRing* ring_ = nullptr;
  AudioHost* host_ = nullptr;
  std::vector<float> blockBuffer_;
  std::thread thread_;
  bool threadStarted_ = false;

  // Main-thread clock state.
  int64_t counterOrigin_ = 0;
  double elapsedSeconds_ = 0.0;
  int32_t clockOffset_ = 0;
};

}  // namespace synth

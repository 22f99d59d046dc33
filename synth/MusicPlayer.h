// Plays the synthesizer through a looping output ring (the seams of
// AudioRing.h): an audio thread of its own keeps the ring filled just behind
// the play cursor, and the main thread reads the music clock and asks the
// thread to stop. The player owns the synthesizer; once the thread runs, only
// the thread touches it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "synth/AudioRing.h"
#include "synth/MusicClock.h"
#include "synth/Synthesizer.h"

namespace synth {

class MusicPlayer {
 public:
  MusicPlayer() = default;
  ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // The engine it plays: set it up (bank) before InitAudio; read it from
  // another thread only while the audio thread is not running.
  Synthesizer& Engine() { return synthesizer_; }

  // Clears the ring to silence, allocates the block buffer, loads the song
  // and the mix buffers. The loading draws from `random` (the program's
  // start-up sequence, where the scene set-up left it; none: a fresh
  // generator, as a fresh thread's). False only when the song is malformed
  // (the ring is still usable and the silent song plays).
  bool InitAudio(AudioRing& ring, const uint8_t* song, size_t size, std::string* error = nullptr,
                 const MachineCreator& creator = {}, platform::Random* random = nullptr);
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
  // Seconds of music heard, the frame's time t; 0 until the first frame is
  // heard. From one reading of where the thread has written. Main thread.
  float GetMusicTime();
  // The song frame now at the play cursor (negative during the first
  // silence), from one reading of where the thread has written. Main thread.
  int32_t HeardFrame() { return HeardFrame(Progress()); }
  // True while the audio thread has written nothing for
  // MusicClock::kStuckSeconds: the clock then runs on without it.
  bool AudioThreadStuck() const { return clock_.WriterStuck(); }
  // Longest StopMusic waits for the audio thread to answer: far more than a
  // block takes to render, even under a sanitizer.
  static constexpr int64_t kStopWaitMilliseconds = 2000;
  // Asks the audio thread to stop and waits until it has stopped the ring,
  // at most kStopWaitMilliseconds: a thread that does not answer by then
  // (stalled) is left to end by itself, the ring stopped without it, and
  // the result is false. Returns at once when the thread never ran or has
  // already ended.
  bool StopMusic();
  // The non-blocking half of StopMusic.
  void RequestStop();
  // Frames from ring position w to the play cursor; 0 when more than a
  // second (the writer fell behind, or the cursor is just behind w).
  int32_t PlayCursorDistance(int32_t w);
  // Writes n converted frames of `block` at ring frame `position`.
  void WriteToRing(const float* block, int32_t position, int32_t n);

  // Where the audio thread has written to: the ring frame its next block
  // goes to, and the song frame the ring holds there (written one ring
  // length ago; negative while that is the first silence).
  struct RingProgress {
    int32_t writePosition = 0;
    int32_t framesWritten = -int32_t(AudioRing::kFrames);
  };
  RingProgress Progress() const { return Unpack(progress_.load()); }
  int32_t WritePosition() const { return Progress().writePosition; }
  int32_t FramesWritten() const { return Progress().framesWritten; }
  int32_t StopState() const { return stopRequest_.load(); }

 private:
  // Both halves of RingProgress in one word, so a reader never pairs a
  // position with the count of another block.
  static uint64_t Pack(RingProgress p) {
    return uint64_t(uint32_t(p.writePosition)) | uint64_t(uint32_t(p.framesWritten)) << 32;
  }
  static RingProgress Unpack(uint64_t word) { return {int32_t(uint32_t(word)), int32_t(uint32_t(word >> 32))}; }
  int32_t HeardFrame(const RingProgress& progress) {
    return progress.framesWritten + PlayCursorDistance(progress.writePosition);
  }

  Synthesizer synthesizer_;

  // Shared between the audio thread and the main thread.
  std::atomic<int32_t> stopRequest_{0};  // 0 running, 1 stop asked, -1 ended
  std::atomic<uint64_t> progress_{Pack(RingProgress{})};
  std::atomic<int32_t> silentRenderDone_{0};
  std::atomic<int32_t> startFrame_{0};

  AudioRing* ring_ = nullptr;
  AudioHost* host_ = nullptr;
  std::vector<float> blockBuffer_;
  std::thread thread_;
  bool threadStarted_ = false;

  MusicClock clock_;  // main thread
};

}  // namespace synth

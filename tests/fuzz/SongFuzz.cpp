// Song bytes as the program would take them: read, load into machines (bank
// waves from the built-in bank, GSM samples through the real codec), then
// one second of music.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Random.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The synthesizer keeps pointing into the song, so it gets bytes of its own.
  const std::vector<uint8_t> song(data, data + size);
  synth::Synthesizer synthesizer;
  synthesizer.SetBankWaveReader(&fuzz::EmbeddedBank());
  platform::Srand(1);
  std::string error;
  const bool loaded = synthesizer.LoadSong(song.data(), song.size(), platform::ThreadRandom(), &error);
  FUZZ_EXPECT(loaded || !error.empty(), "a refused song says why");
  fuzz::Render(synthesizer, 44100);
  return 0;
}

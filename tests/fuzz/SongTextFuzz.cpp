// Song text through the compiler, with the program's bank naming its waves.
// Whatever compiles must read back as a song and dump to text that compiles
// to the same bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/ProgramBank.h"
#include "synth/bank/SynthBank.h"
#include "synth/SongReader.h"
#include "synth/SongText.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const synth::SongSymbols symbols = data::ProgramBankSongSymbols();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> song;
  std::string error;
  if (!synth::CompileSongText(text, song, error, &symbols)) {
    FUZZ_EXPECT(!error.empty(), "a refused text says why");
    return 0;
  }
  synth::SongLayout layout;
  FUZZ_EXPECT(synth::ReadSongLayout(song.data(), song.size(), layout, error), "compiled bytes read back as a song");
  std::string dumped;
  FUZZ_EXPECT(synth::DumpSongText(song.data(), song.size(), dumped, error, &symbols), "compiled bytes dump");
  std::vector<uint8_t> again;
  FUZZ_EXPECT(synth::CompileSongText(dumped, again, error, &symbols), "a dump compiles");
  FUZZ_EXPECT(again == song, "a dump compiles to the same bytes");
  return 0;
}

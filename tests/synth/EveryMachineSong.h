// The song with every machine type (tests/machines/every-machine.song.txt),
// the program's own song, and a bank that gives every offset the same sine
// wave, so sampled machines sound without the program's bank.
#pragma once

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/SongData.h"
#include "synth/SongText.h"
#include "synth/klyMachine.h"

namespace synth_test {

// The song's bank wave names all stand for one wave here: offset 0, looped
// well inside the sine bank's wave.
inline synth::SongSymbols AnyWaveSymbols() {
  synth::SongSymbols symbols;
  symbols.resolve = [](std::string_view field, std::string_view) -> std::optional<uint32_t> {
    if (field == "loop-start") return 100;
    if (field == "loop-end") return 20000;
    return 0;
  };
  return symbols;
}

// Empty (and `error` set) when the text is missing or does not compile.
inline std::vector<uint8_t> EveryMachineSong(std::string& error) {
  std::ifstream in(VELL_EVERY_MACHINE_SONG);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::vector<uint8_t> song;
  const synth::SongSymbols symbols = AnyWaveSymbols();
  if (text.empty())
    error = std::string(VELL_EVERY_MACHINE_SONG) + " is missing or empty";
  else if (!synth::CompileSongText(text, song, error, &symbols))
    song.clear();
  return song;
}

inline std::vector<uint8_t> EmbeddedSong() {
  return std::vector<uint8_t>(data::SongData, data::SongData + data::SongDataLength);
}

class SineBank : public synth::BankWaveReader {
 public:
  bool ReadWave(uint32_t, std::vector<int16_t>& samples) const override {
    samples.resize(44100);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(12000 * std::sin(double(i) * 0.05));
    return true;
  }
};

}  // namespace synth_test

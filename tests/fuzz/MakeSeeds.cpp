// Writes the harnesses' seed corpora from the songs the tests use:
//   fuzz_seeds OUTDIR SONG.txt...
// OUTDIR/text gets each text, OUTDIR/song its compiled bytes, OUTDIR/gsm the
// type-18 blocks in the GSM harness's form, OUTDIR/bank a small bank made by
// the bank writer, OUTDIR/wav a small wave file, OUTDIR/paths OpenXR paths
// and action names, OUTDIR/settings values in the settings harness's form.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/ProgramBank.h"
#include "synth/bank/SynthBank.h"
#include "synth/MachineTypes.h"
#include "synth/SongReader.h"
#include "synth/SongText.h"
#include "tools/bankc/DlsWriter.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exactly as given, line ends included; an existing file is replaced.
bool Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// The GSM harness's input: rows and columns bytes, then the block body.
void WriteGsmSeeds(const fs::path& dir, const std::string& stem, const std::vector<uint8_t>& song) {
  synth::SongLayout layout;
  std::string error;
  if (!synth::ReadSongLayout(song.data(), song.size(), layout, error)) return;
  for (size_t i = 0; i < layout.machines.size(); ++i) {
    const synth::MachineEntry& m = layout.machines[i];
    if (m.type != synth::kGsmSampler) continue;
    // The harness takes these two bytes modulo 64 and 11, so up to 63 rows and 10 columns come
    // back unchanged, while 70 rows would be played as 6.
    std::vector<uint8_t> seed = {uint8_t(m.block.trackRows), uint8_t(m.block.noteColumns)};
    seed.insert(seed.end(), m.block.body, m.block.body + m.block.bodySize);
    // The machine's index keeps the seeds of several samplers in one song apart.
    Write(dir / (stem + "-" + std::to_string(i) + ".bin"), seed);
  }
}

std::vector<uint8_t> SmallBank() {
  std::vector<bankc::BankWave> waves(2);
  waves[0].name = "ramp";
  // Climbs from -14000 to 95 * 300 - 14000 = 14500, which stays within 16 bits; the loop set below
  // lies inside these 96 samples.
  for (int k = 0; k < 96; ++k) waves[0].samples.push_back(int16_t(k * 300 - 14000));
  waves[0].loopStart = 16;
  waves[0].loopEnd = 80;
  waves[1].name = "click";
  // Holds both 16-bit extremes next to each other.
  waves[1].samples = {0, 32767, -32768, 0};
  waves[1].rootKey = 72;
  return bankc::WriteDls(waves, "seed").bytes;
}

// A 16-bit mono wave file of eight samples, as bankc takes them.
std::vector<uint8_t> SmallWave() {
  std::vector<uint8_t> wav;
  auto text = [&wav](const char* s) { wav.insert(wav.end(), s, s + 4); };
  auto u32 = [&wav](uint32_t v) {
    for (int k = 0; k < 4; ++k) wav.push_back(uint8_t(v >> (8 * k)));
  };
  auto u16 = [&wav](uint32_t v) {
    wav.push_back(uint8_t(v));
    wav.push_back(uint8_t(v >> 8));
  };
  text("RIFF");
  u32(36 + 16);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(44100);
  u32(88200);
  u16(2);
  u16(16);
  text("data");
  u32(16);
  for (int k = 0; k < 8; ++k) u16(uint16_t(k * 4000 - 16000));
  return wav;
}

void WriteText(const fs::path& path, const std::string& text) {
  Write(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTDIR SONG.txt...\n");
    return 2;
  }
  const fs::path out = argv[1];
  for (const char* sub : {"text", "song", "gsm", "bank", "wav", "paths", "settings"}) fs::create_directories(out / sub);
  const synth::SongSymbols symbols = data::ProgramBankSongSymbols();
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    const fs::path source = argv[i];
    std::ifstream in(source, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stem = source.parent_path().filename().string() + "-" + source.stem().stem().string();
    std::vector<uint8_t> song;
    std::string error;
    if (!synth::CompileSongText(text, song, error, &symbols)) {
      std::fprintf(stderr, "fuzz_seeds: %s: %s\n", source.c_str(), error.c_str());
      ++failures;
      continue;
    }
    Write(out / "text" / (stem + ".txt"), std::vector<uint8_t>(text.begin(), text.end()));
    Write(out / "song" / (stem + ".song"), song);
    WriteGsmSeeds(out / "gsm", stem, song);
  }
  Write(out / "bank" / "small.dls", SmallBank());
  Write(out / "wav" / "small.wav", SmallWave());
  int n = 0;
  for (const char* path : {"/user/hand/left/input/select/click", "/interaction_profiles/khr/simple_controller",
                           "/user/head", "grab_object", "menu.2"})
    WriteText(out / "paths" / ("path-" + std::to_string(n++)), path);
  // Two bytes that pick a count's range, then the value.
  for (const std::string& value : {std::string("\x01\x02"
                                               "1",
                                               3),
                                   std::string("\x00\x01"
                                               "640",
                                               5),
                                   std::string("\x03\x00"
                                               "both",
                                               6),
                                   std::string("\x00\x09"
                                               "off",
                                               5)})
    WriteText(out / "settings" / ("value-" + std::to_string(n++)), value);
  return failures == 0 ? 0 : 1;
}

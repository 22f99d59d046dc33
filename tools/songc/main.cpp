// songc: compiles song text into song bytes.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "synth/SongFile.h"
#include "synth/SongText.h"
#include "tools/songc/BankNames.h"

namespace {

const char* kUsage =
    "usage: songc INPUT.txt -o OUT.song [--embed OUT.cpp] [--bank FILE]\n"
    "\n"
    "Compiles a song text (docs/song-format.md) into song bytes.\n"
    "  INPUT.txt        the song text; - reads standard input\n"
    "  -o OUT.song      write the raw song bytes here\n"
    "  --embed OUT.cpp  write C++ source defining vell_data::SongData\n"
    "  --bank FILE      let granular headers name waves of this bank:\n"
    "                   bank NAME, loop-start NAME, loop-end NAME\n"
    "  -h, --help       show this help\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "songc: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, embed, bank;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    bool takesFile = arg == "-o" || arg == "--embed" || arg == "--bank";
    if (takesFile && i + 1 < argc) {
      (arg == "-o" ? output : arg == "--embed" ? embed : bank) = argv[++i];
    } else if (takesFile) {
      return Fail(arg + " needs a file name");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option " + arg + "\n" + kUsage);
    } else if (input.empty()) {
      input = arg;
    } else {
      return Fail("more than one input given");
    }
  }
  if (input.empty()) return Fail(std::string("no input given\n") + kUsage);
  if (output.empty() && embed.empty()) return Fail("nothing to write: give -o or --embed");

  std::string text, error;
  if (input == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::vector<uint8_t> bytes;
    if (!synth::ReadFileBytes(input, bytes, error)) return Fail(error);
    text.assign(bytes.begin(), bytes.end());
  }
  synth::SongSymbols symbols;
  if (!bank.empty() && !tools::LoadBankNames(bank, symbols, error)) return Fail(error);
  std::vector<uint8_t> song;
  if (!synth::CompileSongText(text, song, error, &symbols)) return Fail(input + ": " + error);
  if (!output.empty() && !synth::WriteFileBytes(output, song.data(), song.size(), error)) return Fail(error);
  if (!embed.empty()) {
    std::string source = synth::EmbedSongSource(song);
    if (!synth::WriteFileBytes(embed, reinterpret_cast<const uint8_t*>(source.data()), source.size(), error))
      return Fail(error);
  }
  return 0;
}

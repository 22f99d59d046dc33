// songdump: prints song bytes as song text.
#include <cstdio>
#include <string>

#include "data/SongData.h"
#include "synth/SongFile.h"
#include "synth/SongText.h"
#include "tools/songc/BankNames.h"

namespace {

const char* kUsage =
    "usage: songdump [SONGFILE] [-o OUT.txt] [--bank FILE]\n"
    "\n"
    "Prints song bytes as song text (docs/song-format.md); songc compiles the\n"
    "text back into the same bytes.\n"
    "  SONGFILE    raw song bytes; without it, the embedded song\n"
    "  -o OUT.txt  write the text here instead of standard output\n"
    "  --bank FILE print granular bank offsets as the names of this bank's waves\n"
    "  -h, --help  show this help\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "songdump: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, bank;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "-o" || arg == "--bank") {
      if (i + 1 >= argc) return Fail(arg + " needs a file name");
      (arg == "-o" ? output : bank) = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option " + arg + "\n" + kUsage);
    } else if (input.empty()) {
      input = arg;
    } else {
      return Fail("more than one song given");
    }
  }
  std::vector<uint8_t> song;
  std::string error;
  if (!synth::ReadSongOrFallback(input, vell_data::SongData, vell_data::SongDataLength, song, error))
    return Fail(error);

  synth::SongSymbols symbols;
  if (!bank.empty() && !tools::LoadBankNames(bank, symbols, error)) return Fail(error);
  std::string text;
  if (!synth::DumpSongText(song.data(), song.size(), text, error, &symbols))
    return Fail((input.empty() ? std::string("embedded song") : input) + ": " + error);
  if (output.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (!synth::WriteFileBytes(output, reinterpret_cast<const uint8_t*>(text.data()), text.size(), error))
    return Fail(error);
  return 0;
}

// songdump: prints song bytes as song text.
#include <string>
#include <vector>

#include "platform/cli/InputFile.h"
#include "platform/cli/OutputFile.h"
#include "platform/cli/ToolMain.h"
#include "synth/SongText.h"
#include "tools/common/BankNames.h"
#include "tools/common/SongInput.h"

namespace {

// Checks the command line, loads the song and any bank's wave names, dumps the song into a string
// and writes that string last. Run holds the whole sequence, and its steps share one error string
// that Fail or UsageError reports. Output is not attempted until each earlier check has passed, so
// a bad song or bank is reported before any text goes out.
const platform::cli::ToolInfo kTool{"songdump",
                                    "[SONGFILE] [-o OUT.txt] [--bank FILE]",
                                    "Prints song bytes as song text (docs/song-format.md); songc compiles the\n"
                                    "text back into the same bytes. SONGFILE is raw song bytes (- reads standard\n"
                                    "input); without it, the embedded song.",
                                    {
                                        {"out", 'o', "OUT.txt", "write the text here (default and -: standard output)"},
                                        {"bank", 0, "FILE",
                                         "print granular bank offsets as the names of this bank's\n"
                                         "waves; the bank must hold every wave the song names"},
                                    },
                                    {},
                                    ""};

int Run(const platform::cli::Arguments& args) {
  const auto& inputs = args.Positional();
  if (inputs.size() > 1) return platform::cli::UsageError(kTool, "more than one song given");
  const std::string input = inputs.empty() ? std::string() : inputs[0];
  const std::string output = args.Has("out") ? args.Value("out") : std::string("-");
  std::string error;
  if (!platform::cli::OutputsApart({output}, error, {input, args.Value("bank")}))
    return platform::cli::UsageError(kTool, error);

  std::vector<uint8_t> song;
  if (!tools::ReadSongInput(input, song, error)) return platform::cli::Fail(kTool, error);
  synth::SongSymbols symbols;
  std::shared_ptr<const synth::bank::CheckedBank> bank;
  // The bank is loaded only when the option is given. Otherwise the pointer stays null, which
  // skips the wave check further down, and the dump gets the symbol table as it was constructed.
  if (args.Has("bank") && !(bank = tools::LoadBankNames(args.Value("bank"), symbols, error)))
    return platform::cli::Fail(kTool, error);
  std::string text;
  const std::string songName = tools::SongInputName(input);
  // Dumping comes before the wave check, so a song that cannot be dumped is reported under its own
  // name and not as a --bank problem.
  if (!synth::DumpSongText(song.data(), song.size(), text, error, &symbols))
    return platform::cli::Fail(kTool, songName + ": " + error);
  // An empty message means no wave is missing. Otherwise the finished text is dropped unwritten.
  if (bank && !(error = tools::MissingSongWaves(*bank, song)).empty())
    return platform::cli::Fail(kTool, "--bank: " + error);
  if (!platform::cli::WriteOutput(output, text, error)) return platform::cli::Fail(kTool, error);
  return platform::cli::kExitDone;
}

}  // namespace

int main(int argc, char** argv) { return platform::cli::RunTool(kTool, argc, argv, Run); }

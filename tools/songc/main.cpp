// songc: compiles song text into song bytes.
#include <string>
#include <string_view>
#include <vector>

#include "platform/cli/InputFile.h"
#include "platform/cli/OutputFile.h"
#include "platform/cli/ToolMain.h"
#include "synth/SongFile.h"
#include "synth/SongText.h"
#include "tools/common/BankNames.h"

namespace {

const platform::cli::ToolInfo kTool{"songc",
                                    "INPUT.txt -o OUT.song [--embed OUT.cpp] [--bank FILE]",
                                    "Compiles a song text (docs/song-format.md) into song bytes. INPUT.txt - reads\n"
                                    "standard input; an output - writes standard output.",
                                    {
                                        {"out", 'o', "OUT.song", "write the raw song bytes here"},
                                        {"embed", 0, "OUT.cpp", "write C++ source defining data::SongData"},
                                        {"bank", 0, "FILE",
                                         "let granular headers name waves of this bank:\n"
                                         "bank NAME, loop-start NAME, loop-end NAME"},
                                    },
                                    {},
                                    "Outputs appear only when the whole run succeeded."};

// Runs in stages that each return at the first failure: check the arguments, read the text, load
// the bank, compile, check the offsets. Writing comes last, so an error in an earlier stage leaves
// the outputs unwritten.
int Run(const platform::cli::Arguments& args) {
  const auto& inputs = args.Positional();
  if (inputs.empty()) return platform::cli::UsageError(kTool, "no input given");
  if (inputs.size() > 1) return platform::cli::UsageError(kTool, "more than one input given");
  const std::string input = inputs[0];
  const std::string output = args.Value("out"), embed = args.Value("embed");
  // Either output alone is enough; an empty string stands for the one not given.
  if (output.empty() && embed.empty()) return platform::cli::UsageError(kTool, "nothing to write: give -o or --embed");
  std::string error;
  // Done before any input is read; the bank counts as an input here, next to the song text.
  if (!platform::cli::OutputsApart({output, embed}, error, {input, args.Value("bank")}))
    return platform::cli::UsageError(kTool, error);

  // The compiler below reads this buffer through a string_view, so it must stay alive and
  // unchanged until CompileSongText returns.
  std::vector<uint8_t> bytes;
  if (!platform::cli::ReadInput(input, bytes, error, {"a song text", synth::MaxSongTextBytes()}))
    return platform::cli::Fail(kTool, error);
  // Without --bank this stays as constructed and is still passed to the compiler, while `bank`
  // stays null and the offset check is skipped.
  synth::SongSymbols symbols;
  std::shared_ptr<const synth::bank::CheckedBank> bank;
  if (args.Has("bank") && !(bank = tools::LoadBankNames(args.Value("bank"), symbols, error)))
    return platform::cli::Fail(kTool, error);
  std::vector<uint8_t> song;
  if (!synth::CompileSongText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), song, error,
                              &symbols))
    return platform::cli::Fail(kTool, platform::cli::DescribeInput(input) + ": " + error);
  // Offsets written as numbers must be waves of the bank too.
  if (bank && !(error = tools::MissingSongWaves(*bank, song)).empty())
    return platform::cli::Fail(kTool, "--bank: " + error);
  // Both outputs go into one call, so they share a single success or failure. The song is copied
  // by iterator range, which keeps zero bytes that a C string would stop at. Without --embed its
  // entry has an empty path and empty text, and no source is generated.
  if (!platform::cli::WriteOutputs({{output, std::string(song.begin(), song.end())},
                                    {embed, embed.empty() ? std::string() : synth::EmbedSongSource(song)}},
                                   error))
    return platform::cli::Fail(kTool, error);
  return platform::cli::kExitDone;
}

}  // namespace

int main(int argc, char** argv) { return platform::cli::RunTool(kTool, argc, argv, Run); }

/*
 * Turns a command line into a ParseResult by looking up each argument in the tool's option table,
 * and prints help, version and messages from that same table. ParseCommandLine walks the arguments
 * once, storing option values under their long names and the rest as positionals. It stops at the
 * first usage error or at a request for help or version, and checks conflicts after the walk. It
 * prints nothing itself: the caller acts on the result's kind, using HelpText, VersionLine or
 * UsageError.
 */
#include "platform/cli/CommandLine.h"
#include "platform/cli/Printable.h"

#include <cstdio>

#include "VellVersion.h"
#include "platform/cli/ExitCode.h"

namespace platform::cli {
namespace {

const Option kHelp{"help", 'h', "", "show this help"};
const Option kVersion{"version", 0, "", "show the version"};

// The tool's own rows are searched before the two built-in ones, so a tool may define its own
// "version". The pointer refers into `tool.options` and lasts no longer than that table.
const Option* FindLong(const ToolInfo& tool, std::string_view name) {
  for (const Option& o : tool.options)
    if (o.name == name) return &o;
  if (name == kHelp.name) return &kHelp;
  if (name == kVersion.name) return &kVersion;
  return nullptr;
}

// Rows without a short name hold 0, which no typed character equals, so they never match.
const Option* FindShort(const ToolInfo& tool, char name) {
  for (const Option& o : tool.options)
    if (o.shortName == name) return &o;
  if (name == kHelp.shortName) return &kHelp;
  return nullptr;
}

// How the user writes the option: "-o" when it has a short name.
std::string Spelling(const Option& o) {
  return o.shortName ? std::string("-") + o.shortName : "--" + std::string(o.name);
}

// "-o/--out", or "--seconds": either way of writing the option counts.
std::string SpellingBoth(const Option& o) {
  // A one-letter name has no long form worth showing, so Spelling alone serves it.
  const std::string full = "--" + std::string(o.name);
  return o.shortName && o.name.size() > 1 ? std::string("-") + o.shortName + "/" + full : Spelling(o);
}

std::string HelpLine(const Option& o) {
  std::string left = "  ";
  if (o.shortName) left += std::string("-") + o.shortName + (o.name.size() > 1 ? ", " : "");
  if (o.name.size() > 1) left += "--" + std::string(o.name);
  if (!o.valueName.empty()) left += " " + std::string(o.valueName);
  constexpr size_t kColumn = 24;
  // At least two blanks must separate option and help. "  -o, --out FILE" is 16 characters and
  // gets 8 blanks; a left part over 22 puts its help on the next line.
  left += left.size() + 2 <= kColumn ? std::string(kColumn - left.size(), ' ') : "\n" + std::string(kColumn, ' ');
  // Help texts may hold line breaks; each continues in the help column.
  for (char c : o.help) {
    left += c;
    if (c == '\n') left += std::string(kColumn, ' ');
  }
  return left + "\n";
}

void Say(const ToolInfo& tool, const std::string& text) {
  // Only the message goes through Printable, since it may quote arguments as the user typed them.
  const std::string line = std::string(tool.name) + ": " + Printable(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::string Arguments::Value(std::string_view option) const {
  // An option given as "--out=" also yields an empty string; Has tells that apart from an absent
  // one.
  const auto found = values_.find(std::string(option));
  return found == values_.end() ? std::string() : found->second;
}

ParseResult ParseCommandLine(const ToolInfo& tool, int argc, const char* const* argv) {
  ParseResult result;
  auto usage = [&result](const std::string& message) {
    result.kind = ParseResult::Kind::UsageError;
    result.error = message;
    return result;
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Once "--" was seen, everything is positional, even a second "--".
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      result.arguments.positional_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const Option* option = nullptr;
    std::string written;  // the option as the user wrote it, for messages
    bool inlineValue = false;
    std::string value;
    if (arg.rfind("--", 0) == 0) {
      // Only the first '=' splits: "--out=a=b" gives the value "a=b".
      const size_t equals = arg.find('=');
      written = arg.substr(0, equals);
      option = FindLong(tool, std::string_view(written).substr(2));
      if (equals != std::string::npos) {
        inlineValue = true;
        value = arg.substr(equals + 1);
      }
    } else if (arg.size() == 2) {
      written = arg;
      option = FindShort(tool, arg[1]);
    }
    // Short options cannot be bundled or joined to a value: "-ofile" leaves `written` empty, so
    // the message quotes the whole argument.
    if (!option) return usage("unknown option " + (written.empty() ? arg : written));
    if (option->valueName.empty()) {
      if (inlineValue) return usage(written + " takes no value");
    } else if (!inlineValue) {
      if (i + 1 >= argc) return usage(written + " needs a value (" + std::string(option->valueName) + ")");
      // The next argument is taken whatever it looks like, so "-3" or "-" can be a value.
      value = argv[++i];
    }
    // Compared by address, so a tool's own row named "help" is stored like any other option.
    if (option == &kHelp) {
      result.kind = ParseResult::Kind::Help;
      return result;
    }
    if (option == &kVersion) {
      result.kind = ParseResult::Kind::Version;
      return result;
    }
    // A flag given twice says the same thing twice; a value given twice
    // leaves the run to guess which one was meant.
    const bool first = result.arguments.values_.emplace(std::string(option->name), value).second;
    // Both spellings share the long name as key, so "-o a --out=b" is caught here.
    if (!first && !option->valueName.empty()) return usage(SpellingBoth(*option) + " given more than once");
  }
  // --help and --version win over anything else; conflicts are only worth
  // reporting once the whole line was read.
  for (const auto& [a, b] : tool.conflicts) {
    // A pair naming an option the table lacks is skipped.
    const Option* first = FindLong(tool, a);
    const Option* second = FindLong(tool, b);
    if (first && second && result.arguments.Has(a) && result.arguments.Has(b))
      return usage(Spelling(*first) + " and " + Spelling(*second) + " cannot be given together");
  }
  return result;
}

std::string HelpText(const ToolInfo& tool) {
  std::string text = "Usage: " + std::string(tool.name) + " " + std::string(tool.usage) + "\n";
  if (!tool.description.empty()) text += "\n" + std::string(tool.description) + "\n";
  text += "\n";
  for (const Option& o : tool.options) text += HelpLine(o);
  text += HelpLine(kHelp) + HelpLine(kVersion);
  if (!tool.epilogue.empty()) text += "\n" + std::string(tool.epilogue) + "\n";
  text += "\n" + VersionLine(tool.name) + "\n";
  return text;
}

std::string VersionLine(std::string_view toolName) { return std::string(toolName) + " (Vell) " + VELL_VERSION; }

int UsageError(const ToolInfo& tool, const std::string& message) {
  // A string_view need not end in a zero byte, which %s relies on, hence the copies.
  const std::string name(tool.name);
  Say(tool, message);
  std::fprintf(stderr, "Usage: %s %s\nTry '%s --help' for more information.\n", name.c_str(),
               std::string(tool.usage).c_str(), name.c_str());
  return kExitUsage;
}

int Fail(const ToolInfo& tool, const std::string& message) {
  Say(tool, message);
  return kExitFailed;
}

void Warn(const ToolInfo& tool, const std::string& message) { Say(tool, "warning: " + message); }

void Tell(const ToolInfo& tool, const std::string& message) { Say(tool, message); }

}  // namespace platform::cli

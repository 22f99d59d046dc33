// One reading of the command line for every tool: a table of options, each
// accepted as "--name value", "--name=value" or "-x value"; "-" is an
// ordinary argument (standard input or output) and "--" ends the options.
// An option that takes a value takes one: given twice it is a usage error,
// never a silent choice of the last. The table also makes the --help text,
// so an option and its help live in one row.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::cli {

struct Option {
  std::string_view name;       // "bank" is given as --bank
  char shortName = 0;          // 'o' is given as -o; 0 for none
  std::string_view valueName;  // "FILE" when the option takes a value; empty for a flag
  std::string_view help;
};

struct ToolInfo {
  std::string_view name;         // "songc"
  std::string_view usage;        // what follows the name on the usage line
  std::string_view description;  // a paragraph shown by --help
  std::vector<Option> options;   // --help, -h and --version are added to every tool
  // Pairs of options that cannot be given together.
  std::vector<std::pair<std::string_view, std::string_view>> conflicts;
  std::string_view epilogue;  // shown at the end of --help
};

struct ParseResult;

class Arguments {
 public:
  bool Has(std::string_view option) const { return values_.count(std::string(option)) != 0; }
  // The value given; empty when the option is absent.
  std::string Value(std::string_view option) const;
  const std::vector<std::string>& Positional() const { return positional_; }

 private:
  friend ParseResult ParseCommandLine(const ToolInfo&, int, const char* const*);
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

struct ParseResult {
  enum class Kind { Run, Help, Version, UsageError };
  Kind kind = Kind::Run;
  Arguments arguments;
  std::string error;  // for UsageError: one line naming the offending argument
};

ParseResult ParseCommandLine(const ToolInfo& tool, int argc, const char* const* argv);

std::string HelpText(const ToolInfo& tool);
// "songc (Vell) 0.2.0"
std::string VersionLine(std::string_view toolName);

// Each prints to stderr and returns the exit code to end with.
// "songc: MESSAGE", then the usage line and a hint to --help; returns 2.
int UsageError(const ToolInfo& tool, const std::string& message);
// "songc: MESSAGE"; returns 1.
int Fail(const ToolInfo& tool, const std::string& message);
// "songc: warning: MESSAGE"; the run goes on.
void Warn(const ToolInfo& tool, const std::string& message);
// "songc: MESSAGE": what the tool did on its own; the run goes on.
void Tell(const ToolInfo& tool, const std::string& message);

}  // namespace platform::cli

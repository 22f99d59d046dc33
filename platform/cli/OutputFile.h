// One output of a tool. "-" is standard output; any other path is written
// under a temporary name in the target's folder and renamed over the target
// only by Commit, so a run that fails or is interrupted leaves the target as
// it was and no partial file behind. Every write, the flush and the close
// are checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::cli {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless Commit succeeded.
  ~OutputFile();

  // Makes the temporary file (or takes standard output for "-"). False,
  // with a message naming `path`, when the target cannot be written there.
  bool Open(const std::string& path, std::string& error);
  bool Write(const void* data, size_t size, std::string& error);
  bool Write(std::string_view text, std::string& error) { return Write(text.data(), text.size(), error); }
  // Flushes and closes, then renames the temporary file over the target.
  bool Commit(std::string& error);

  bool IsStandardOutput() const { return standardOutput_; }
  // The target as the user named it; "standard output" for "-".
  std::string Describe() const;
  // The temporary file, for writers that need a path of their own; they
  // replace its contents before Commit.
  const std::string& TemporaryPath() const { return temporary_; }

 private:
  void Discard();

  std::string target_;
  std::string temporary_;
  std::string resolvedTarget_;  // what the rename replaces: a link's file
  int fd_ = -1;
  int slot_ = -1;  // where the interrupt handler finds the temporary name
  bool standardOutput_ = false;
  bool committed_ = false;
};

// Opens, writes and commits one whole output.
bool WriteOutput(const std::string& path, std::string_view bytes, std::string& error);

struct PlannedOutput {
  std::string path;  // empty: not asked for
  std::string bytes;
};

// Writes several outputs of one run: every one is opened before any is
// written and committed only when all were written, so one that cannot be
// made leaves none of the others behind. Standard output ("-") is flushed
// and checked before any file is renamed into place: it cannot be taken
// back, a rename can be left undone.
bool WriteOutputs(const std::vector<PlannedOutput>& outputs, std::string& error);

// False, with the usage mistake in `message`, when one file (or standard
// output, "-") is named for two of a run's outputs: one would silently
// replace the other. Empty paths are outputs not asked for.
bool OutputsApart(const std::vector<std::string>& paths, std::string& message);

// A fresh, empty scratch file beside `beside` (".NAME.<pid>-<n><suffix>")
// that the interrupt handler removes like an uncommitted output; empty,
// with the reason, when none could be made. RemoveScratchFile ends it.
std::string MakeScratchFile(const std::string& beside, const char* suffix, std::string& error);
void RemoveScratchFile(const std::string& path);

// Unlinks every temporary output not yet committed. Safe to call from a
// signal handler.
void RemoveUncommittedOutputs();

// Flushes standard output and reports any write to it that failed (a full
// disk, a closed pipe's EPIPE). False with the reason.
bool FinishStandardOutput(std::string& error);

}  // namespace platform::cli

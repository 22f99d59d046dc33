// One output of a tool. "-" is standard output; any other path is written
// under a temporary name in the target's folder ("NAME.unfinished-<pid>-<n>.tmp")
// and renamed over the target only by Commit, so a run that fails or is
// interrupted leaves the target as it was and no partial file behind. Only
// a kill that cannot be caught leaves the temporary file; the next run into
// the same target removes it and says so. Every write, the flush and the
// close are checked.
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

  // Makes the temporary file (or takes standard output for "-"), once the
  // leftovers of killed runs into the same target are gone. A target that
  // is no regular file (a device, a pipe) is written in place. False, with
  // a message naming `path`, when the target cannot be written there.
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

// True when `a` and `b` are one file however they are spelled: the same
// file where both exist (device and inode; a link is the file it names),
// otherwise the same absolute, normal path. "-" is only itself.
bool SameFile(const std::string& a, const std::string& b);

// False, with the usage mistake in `message`, when one file (or standard
// output, "-") is named for two of a run's outputs: one would silently
// replace the other; or when an output is one of the run's `inputs`, which
// it would replace with what was made of it. Empty paths are outputs or
// inputs not asked for; input "-" is standard input.
bool OutputsApart(const std::vector<std::string>& paths, std::string& message,
                  const std::vector<std::string>& inputs = {});

// The temporary files and folders beside `target` that runs into it left
// when they were killed: "NAME.unfinished-<pid>-<n>..." whose process no
// longer runs, spelled with `target`'s folder.
std::vector<std::string> FindLeftovers(const std::string& target);
// Removes those that are files, saying so for each (Note); folders are
// left to the tool that makes them.
void RemoveLeftovers(const std::string& target);

// A fresh, empty scratch file beside `beside` ("NAME.unfinished-<pid>-<n><suffix>")
// that the interrupt handler removes like an uncommitted output; empty,
// with the reason, when none could be made. RemoveScratchFile ends it.
std::string MakeScratchFile(const std::string& beside, const char* suffix, std::string& error);
void RemoveScratchFile(const std::string& path);
// The same as a folder ("NAME.unfinished-<pid>-<n>"), which its maker
// empties and removes, on an interrupt too (AlsoOnInterrupt).
std::string MakeScratchFolder(const std::string& beside, std::string& error);
// A name of that form that nothing has yet, for a file or folder moved
// aside for a moment.
std::string UnusedTemporaryName(const std::string& beside);

// Unlinks every temporary output not yet committed, then runs the cleanup
// AlsoOnInterrupt named. Safe to call from a signal handler.
void RemoveUncommittedOutputs();
// A tool's own cleanup for what it makes beside the outputs above (a folder
// of files); it must be safe in a signal handler. One at a time.
void AlsoOnInterrupt(void (*cleanup)());

// Flushes standard output and reports any write to it that failed (a full
// disk, a closed pipe's EPIPE). False with the reason.
bool FinishStandardOutput(std::string& error);

}  // namespace platform::cli

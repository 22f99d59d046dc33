#pragma once

#include <cstdio>
#include <string>

// Files as POSIX and Windows each keep them.
namespace platform::os {

// The characters that end a folder's name in a path.
#ifdef _WIN32
inline constexpr const char* kPathSeparators = "/\\";
#else
inline constexpr const char* kPathSeparators = "/";
#endif

// Opens PATH for writing, never inherited by programs this one starts and,
// on Windows, without the text mode that turns "\n" into "\r\n". With
// kCreateNew it must not exist yet. Returns a descriptor or -1 with errno.
enum class OpenMode { kExisting, kCreateNew };
int OpenForWriting(const std::string& path, OpenMode mode);

// The file a symbolic link names, or PATH itself when it is no link.
std::string ResolveSymbolicLink(const std::string& path);

// Gives the open file the permission bits MODE (POSIX; Windows files carry
// none, so this does nothing there).
void SetFileMode(int fd, unsigned mode);

// Renames FROM to TO in one step, replacing a TO that exists (which a plain
// rename refuses on Windows). Returns false with errno set.
bool RenameOver(const std::string& from, const std::string& to);

// Standard input and output carry bytes as they are: on Windows they start
// in text mode, which turns "\n" into "\r\n" and stops reading at byte 26.
void UseBinaryStandardStreams();

// True when PATH names a folder (a trailing separator allowed).
bool IsFolder(const std::string& path);

// True when new files can be made in the folder FOLDER; false with errno set.
bool CanMakeFilesIn(const std::string& folder);

// True when the descriptor FD is open: a program started with its standard
// output closed would otherwise hand descriptor 1 to the first file it opens.
bool IsOpenDescriptor(int fd);

// True when STREAM goes to a terminal (a console window on Windows).
bool IsTerminal(std::FILE* stream);

// The process's id, to make file names of one run distinct.
unsigned long ProcessId();

// False when no process of that id runs on this machine any more: what it
// left beside an output can go. True when one does, whoever's it is, or when
// that cannot be told.
bool ProcessRuns(unsigned long id);

}  // namespace platform::os

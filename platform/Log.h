// The one logger for the layers' own lines on stderr:
//   tag: message
// A tag names the layer that speaks ("hmd", "gpu", "openxr", "audio"). A line
// whose own words say what speaks (a refused setting: "ignoring VELL_X=...")
// has the empty tag and is shown as the message alone. Notes,
// warnings and errors are always shown; detail lines (why a call was refused,
// what a validation pass found) only for the tags that asked for them, e.g.
// the simulated headset's VELL_HMD_LOG=1. This is the one place that decides
// what is shown, and it writes each line whole, so lines from two threads
// never interleave.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class LogLevel { Detail, Note, Warning, Error };

// printf-style; the line gets its tag in front (none for the empty tag) and a
// newline at the end.
void Log(const char* tag, LogLevel level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Whether a line of this tag and level would be shown: callers that build an
// expensive message ask first.
bool LogShown(const char* tag, LogLevel level);

// Detail lines of `tag` are shown from now on (or no longer).
void ShowLogDetail(const char* tag, bool shown);

// Where shown lines go: stderr by default. Tests pass a sink of their own and
// an empty function to return to stderr. The line has no newline.
using LogSink = std::function<void(LogLevel level, const std::string& line)>;
void SetLogSink(LogSink sink);

}  // namespace platform

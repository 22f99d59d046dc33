/*
 * Builds each line in the calling thread, then hands it to the sink, or to stderr when there is
 * none. One mutex guards the detail tags and the sink, and it is held while the line goes out.
 */
#include "platform/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace platform {
namespace {

struct LogState {
  std::mutex lock;
  std::set<std::string> detailTags;
  LogSink sink;
};

LogState& State() {
  // Built on first use, so logging also works from other files' static initializers.
  static LogState state;
  return state;
}

}  // namespace

bool LogShown(const char* tag, LogLevel level) {
  if (level != LogLevel::Detail) return true;
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  return state.detailTags.count(tag) != 0;
}

void ShowLogDetail(const char* tag, bool shown) {
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (shown)
    state.detailTags.insert(tag);
  else
    state.detailTags.erase(tag);
}

void SetLogSink(LogSink sink) {
  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  state.sink = std::move(sink);
}

void Log(const char* tag, LogLevel level, const char* format, ...) {
  if (!LogShown(tag, level)) return;
  std::va_list args;
  va_start(args, format);
  // The measuring pass uses up `args`, so the writing pass needs its own copy.
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line = *tag ? std::string(tag) + ": " : std::string();
  if (length > 0) {
    const size_t start = line.size();
    // One extra byte holds vsnprintf's terminator and is cut off afterwards: "gpu: " plus "abc"
    // grows to 9, then shrinks to 8.
    line.resize(start + size_t(length) + 1);
    std::vsnprintf(line.data() + start, size_t(length) + 1, format, again);
    line.resize(start + size_t(length));
  }
  va_end(again);

  LogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (state.sink) {
    // Runs under the lock, so a sink must not log or call SetLogSink itself.
    state.sink(level, line);
    return;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform

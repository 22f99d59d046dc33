// What every system's PipedChild shares: the Windows command-line quoting
// (pure text) and the list of running children EndChildrenNow ends.
#include "platform/os/ChildProcess.h"

#include <atomic>

#include "platform/os/ChildSlots.h"

namespace platform::os {
namespace {

// Fixed storage: a signal handler may neither allocate nor lock.
constexpr int kChildSlots = 4;
std::atomic<ChildId> g_children[kChildSlots];
static_assert(std::atomic<ChildId>::is_always_lock_free, "the signal handler reads these");

}  // namespace

void RememberChild(ChildId child) {
  for (std::atomic<ChildId>& slot : g_children) {
    ChildId none{};
    if (slot.compare_exchange_strong(none, child)) return;
  }
}

void ForgetChild(ChildId child) {
  for (std::atomic<ChildId>& slot : g_children) {
    ChildId expected = child;
    slot.compare_exchange_strong(expected, ChildId{});
  }
}

void EndChildrenNow() {
  for (std::atomic<ChildId>& slot : g_children) {
    const ChildId child = slot.load();
    if (child != ChildId{}) EndChildAtOnce(child);
  }
}

std::string WindowsCommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += word;
      continue;
    }
    // Backslashes are literal except before a quote, where each pair makes
    // one and an odd one escapes the quote.
    line += '"';
    size_t backslashes = 0;
    for (char c : word) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
  }
  return line;
}

PipedChild::~PipedChild() {
  std::string ignored;
  Finish(ignored);
}

}  // namespace platform::os

#include "platform/os/ForkedHelpers.h"

#if defined(__linux__)
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace platform::os {
namespace {

// In memory the helper shares with the program, so either side sees what the
// other wrote after the fork: the program ending the helper, or the helper
// saying who it is. Each side writes its word and then reads the other's, so
// a stop that comes while the helper starts is seen by one of them.
struct SharedState {
  std::atomic<pid_t> helper{0};
  std::atomic<int> ended{0};
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

std::atomic<SharedState*> g_shared{nullptr};  // made by the first watch, never freed
std::atomic<pid_t> g_watcher{0};              // the program's process while a watch is open
std::atomic<int> g_ending{0};                 // the program is stopping: no helper from now on
static_assert(std::atomic<SharedState*>::is_always_lock_free);

void InForkedChild() {
  const pid_t watcher = g_watcher.load();
  SharedState* shared = g_shared.load();
  if (watcher == 0 || !shared) return;
  // A helper of a helper is none of ours.
  g_watcher.store(0);
  // The helper ends with the thread that forked it, which waits for it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != watcher) ::_exit(1);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGINT, &standard, nullptr);
  ::sigaction(SIGTERM, &standard, nullptr);
  shared->helper.store(::getpid());
  if (shared->ended.load()) ::_exit(1);
}

}  // namespace

HelperWatch::HelperWatch() {
  SharedState* shared = g_shared.load();
  if (!shared) {
    void* memory = ::mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;  // helpers then behave as they would without a watch
    shared = new (memory) SharedState;
    ::pthread_atfork(nullptr, nullptr, InForkedChild);
    g_shared.store(shared);
  }
  // A stop that came before the shared state existed.
  if (g_ending.load()) shared->ended.store(1);
  shared->helper.store(0);
  g_watcher.store(::getpid());
}

HelperWatch::~HelperWatch() {
  g_watcher.store(0);
  // The helper has been waited for: its number may soon be another's.
  if (SharedState* shared = g_shared.load()) shared->helper.store(0);
}

void EndForkedHelpers() {
  g_ending.store(1);
  SharedState* shared = g_shared.load();
  if (!shared) return;
  shared->ended.store(1);
  const pid_t helper = shared->helper.load();
  if (helper > 0) ::kill(helper, SIGKILL);
}

}  // namespace platform::os

#else

namespace platform::os {
HelperWatch::HelperWatch() = default;
HelperWatch::~HelperWatch() = default;
void EndForkedHelpers() {}
}  // namespace platform::os

#endif

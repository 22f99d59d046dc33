/*
 * Reads memory figures from the system afresh at each call and turns them into bytes, with 0
 * standing for a failed query.
 */
#include "platform/os/Memory.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace platform::os {

#ifdef _WIN32
uint64_t AvailableMemory() {
  MEMORYSTATUSEX status{};
  // Windows checks this size to know the structure's version, and the call fails without it.
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? uint64_t(status.ullAvailPhys) : 0;
}

uint64_t PeakResidentMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)
             ? uint64_t(counters.PeakWorkingSetSize)
             : 0;
}
#else
uint64_t AvailableMemory() {
  // Free pages alone leave out the page cache, which gives way when asked.
  if (FILE* info = std::fopen("/proc/meminfo", "r")) {
    char line[128];
    unsigned long long kilobytes = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, info))
      found = std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1;
    std::fclose(info);
    if (found) return uint64_t(kilobytes) << 10;
  }
  // Reached when meminfo cannot be opened or has no MemAvailable line. This counts free pages
  // only, so it tends to come out lower. sysconf returns -1 on failure, which the cast would turn
  // into a huge size.
  const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

uint64_t PeakResidentMemory() {
  rusage usage{};
  return getrusage(RUSAGE_SELF, &usage) == 0 ? uint64_t(usage.ru_maxrss) << 10 : 0;  // in kilobytes
}
#endif

}  // namespace platform::os

/*
 * Owns the runtime's one mutex, built thread-safely on first use.
 */
#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

std::recursive_mutex& RuntimeLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace simhmd::openxr

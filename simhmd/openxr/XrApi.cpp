#include "simhmd/openxr/XrApi.h"

namespace xrrt {

std::recursive_mutex& RuntimeLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace xrrt

#include "platform/os/Directory.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#endif

namespace platform::os {

#ifdef _WIN32
// Windows directories carry no POSIX mode bits.
int MakeDirectory(const std::string& path) { return _mkdir(path.c_str()); }
#else
int MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777); }
#endif

}  // namespace platform::os

#include "platform/os/Environment.h"

#include <cstdlib>

namespace platform::os {

#ifdef _WIN32
// The CRT keeps its own copy of the environment; _putenv_s updates it and the
// process's, and an empty value removes the name.
void SetEnvironment(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }
void UnsetEnvironment(const std::string& name) { _putenv_s(name.c_str(), ""); }
#else
void SetEnvironment(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }
void UnsetEnvironment(const std::string& name) { unsetenv(name.c_str()); }
#endif

}  // namespace platform::os

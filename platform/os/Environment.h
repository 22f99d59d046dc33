#pragma once

#include <string>

// The process environment, the same on POSIX and Windows.
namespace platform::os {

// Sets NAME to VALUE for this process and the programs it starts.
void SetEnvironment(const std::string& name, const std::string& value);

// Removes NAME from this process's environment.
void UnsetEnvironment(const std::string& name);

}  // namespace platform::os

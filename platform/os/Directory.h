#pragma once

#include <string>

namespace platform::os {

// Makes one directory (its parent must exist). Returns 0, or -1 with errno
// set as mkdir does; EEXIST when it is already there.
int MakeDirectory(const std::string& path);

}  // namespace platform::os

// Semantic paths of one instance: the strings the application turned into
// atoms, and the grammar both paths and action names must follow.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

// One path name (a component between slashes): lower-case letters, digits,
// '-', '_' and '.', not starting with a '.'.
bool IsPathName(const std::string& name);
// "/name/name...": no empty component, no trailing slash, shorter than
// XR_MAX_PATH_LENGTH with its terminator.
bool IsWellFormedPath(const char* text);

class PathTable {
 public:
  // XR_ERROR_PATH_FORMAT_INVALID for a string that is no path.
  XrResult ToPath(const char* text, XrPath* path);
  // The path's string, or null for a value this instance never gave out.
  const std::string* ToString(XrPath path) const;
  // A path the application may use here: given out by this instance.
  bool Valid(XrPath path) const { return ToString(path) != nullptr; }
  // The atom of a string the runtime itself knows, e.g. a profile path.
  XrPath Intern(const std::string& text);

 private:
  std::map<std::string, XrPath> atoms_;
  std::vector<std::string> strings_;   // atom n is strings_[n - 1]
};

}  // namespace simhmd::openxr

// Semantic paths of one instance: the strings the application turned into
// atoms, and the grammar both paths and action names must follow.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

// One path name (a component between slashes, or an action's name): lower
// case letters, digits, '-', '_' and '.', and not periods alone. False with
// the reason in *why.
bool IsPathName(const std::string& name, std::string* why = nullptr);
// "/name/name...": path names between single slashes, none after a final
// one, shorter than XR_MAX_PATH_LENGTH with its terminator.
bool IsWellFormedPath(const char* text, std::string* why = nullptr);

class PathTable {
 public:
  // The atom of a well-formed path string, given out the first time it is asked for.
  XrPath Intern(const std::string& text);
  // The path's string, or null for a value this instance never gave out.
  const std::string* ToString(XrPath path) const;
  // A path the application may use here: given out by this instance.
  bool Valid(XrPath path) const { return ToString(path) != nullptr; }

 private:
  std::map<std::string, XrPath> atoms_;
  std::vector<std::string> strings_;  // atom n is strings_[n - 1]
};

}  // namespace simhmd::openxr

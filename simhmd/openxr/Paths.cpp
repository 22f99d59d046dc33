/*
 * Checks path strings against the grammar and turns them into numbered atoms and back.
 * IsWellFormedPath splits a path at its slashes and passes each piece to IsPathName, which words
 * the reason for a refusal. PathTable does not check the grammar, so callers do that before
 * Intern.
 */
#include "simhmd/openxr/Paths.h"

namespace simhmd::openxr {
namespace {

bool Say(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

bool IsPathCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

}  // namespace

bool IsPathName(const std::string& name, std::string* why) {
  if (name.empty()) return Say(why, "has an empty path name");
  for (char c : name)
    if (!IsPathCharacter(c)) {
      const bool printable = c >= 0x20 && c < 0x7f;
      return Say(why, printable
                          ? std::string("holds '") + c + "', which no path name may"
                          : "holds byte " + std::to_string(static_cast<unsigned char>(c)) + ", which no path name may");
    }
  // "." and ".." would read as the folder names of a file system path.
  if (name.find_first_not_of('.') == std::string::npos) return Say(why, "has a path name of periods only");
  return true;
}

bool IsWellFormedPath(const char* text, std::string* why) {
  if (!text) return Say(why, "is null");
  const std::string path(text);
  // The limit counts the terminator: with XR_MAX_PATH_LENGTH at 256, 255 characters pass and 256
  // do not.
  if (path.size() + 1 > XR_MAX_PATH_LENGTH)
    return Say(why, "is " + std::to_string(path.size()) + " characters long, more than " +
                        std::to_string(XR_MAX_PATH_LENGTH - 1));
  if (path.empty() || path[0] != '/') return Say(why, "does not begin with a slash");
  for (size_t start = 1;;) {
    const size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // An empty piece fails here, which rules out "/", "//a" and a final slash: "/a/" yields "a"
    // and then "".
    if (!IsPathName(name, why)) return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

XrPath PathTable::Intern(const std::string& text) {
  auto it = atoms_.find(text);
  if (it != atoms_.end()) return it->second;
  strings_.push_back(text);
  // Taken after the push, so the first atom is 1 and 0 stays free for XR_NULL_PATH.
  XrPath atom = strings_.size();
  atoms_.emplace(text, atom);
  return atom;
}

const std::string* PathTable::ToString(XrPath path) const {
  if (path == XR_NULL_PATH || path > strings_.size()) return nullptr;
  return &strings_[path - 1];
}

}  // namespace simhmd::openxr

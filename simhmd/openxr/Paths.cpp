#include "simhmd/openxr/Paths.h"

namespace simhmd::openxr {

bool IsPathName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool IsWellFormedPath(const char* text) {
  if (!text || text[0] != '/') return false;
  std::string path(text);
  if (path.size() + 1 > XR_MAX_PATH_LENGTH) return false;
  size_t start = 1;
  while (true) {
    size_t slash = path.find('/', start);
    std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!IsPathName(name)) return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

XrResult PathTable::ToPath(const char* text, XrPath* path) {
  if (!text || !path) return XR_ERROR_VALIDATION_FAILURE;
  if (!IsWellFormedPath(text)) return XR_ERROR_PATH_FORMAT_INVALID;
  *path = Intern(text);
  return XR_SUCCESS;
}

XrPath PathTable::Intern(const std::string& text) {
  auto it = atoms_.find(text);
  if (it != atoms_.end()) return it->second;
  strings_.push_back(text);
  XrPath atom = strings_.size();
  atoms_.emplace(text, atom);
  return atom;
}

const std::string* PathTable::ToString(XrPath path) const {
  if (path == XR_NULL_PATH || path > strings_.size()) return nullptr;
  return &strings_[path - 1];
}

}  // namespace simhmd::openxr

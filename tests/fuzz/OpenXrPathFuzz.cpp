// The simulated OpenXR runtime's grammar of semantic paths and action
// names, against an independent reading of the same rules: a path is
// "/name/name..." shorter than XR_MAX_PATH_LENGTH with its terminator, a
// name is lower-case letters, digits, '-', '_' and '.' but not periods
// alone. Every well-formed path is interned once and reads back as given.
#include <cstdint>
#include <string>

#include "simhmd/openxr/Paths.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool NameByRule(const std::string& name) {
  bool onlyPeriods = true;
  for (unsigned char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!allowed) return false;
    onlyPeriods = onlyPeriods && c == '.';
  }
  return !name.empty() && !onlyPeriods;
}

bool PathByRule(const std::string& path) {
  if (path.size() >= XR_MAX_PATH_LENGTH || path.empty() || path[0] != '/') return false;
  std::string name;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') {
      name += path[i];
      continue;
    }
    if (!NameByRule(name)) return false;
    name.clear();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // What a C string of these bytes holds: up to the first zero byte.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = text.substr(0, text.find('\0'));

  std::string why;
  const bool name = simhmd::openxr::IsPathName(path, &why);
  FUZZ_EXPECT(name == NameByRule(path), "an action name is what the rule allows");
  FUZZ_EXPECT(name == why.empty(), "a refused name says why, an accepted one nothing");

  why.clear();
  const bool wellFormed = simhmd::openxr::IsWellFormedPath(path.c_str(), &why);
  FUZZ_EXPECT(wellFormed == PathByRule(path), "a path is well formed exactly when the rule says so");
  FUZZ_EXPECT(wellFormed == why.empty(), "a refused path says why, an accepted one nothing");
  if (!wellFormed) return 0;

  simhmd::openxr::PathTable table;
  const XrPath other = table.Intern("/user/hand/left");
  const XrPath atom = table.Intern(path);
  FUZZ_EXPECT(atom != XR_NULL_PATH && table.Valid(atom), "an interned path is valid");
  FUZZ_EXPECT(table.Intern(path) == atom, "a path is interned once");
  FUZZ_EXPECT((atom == other) == (path == "/user/hand/left"), "two paths get two atoms");
  FUZZ_EXPECT(*table.ToString(atom) == path, "an atom reads back as the path it was given for");
  FUZZ_EXPECT(!table.Valid(atom + 2), "an atom never given out is no path");
  return 0;
}

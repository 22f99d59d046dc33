#include "platform/hmd/RuntimeSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hmd {
namespace {

constexpr uint32_t kMaxEyeSide = 16384;

bool ParseCount(const char* text, uint32_t maximum, uint32_t* out) {
  if (!text || !*text) return false;
  uint64_t value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > maximum) return false;
  }
  if (value == 0) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

bool IsOff(const char* text) { return std::strcmp(text, "0") == 0 || std::strcmp(text, "off") == 0; }
bool IsOn(const char* text) { return std::strcmp(text, "1") == 0 || std::strcmp(text, "on") == 0; }

void Ignored(const char* name, const char* value) {
  std::fprintf(stderr, "hmd: ignoring %s=%s\n", name, value);
}

}  // namespace

bool ParseEyeSize(const char* text, uint32_t* width, uint32_t* height) {
  if (!text) return false;
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  std::string w(text, x);
  uint32_t pw = 0, ph = 0;
  if (!ParseCount(w.c_str(), kMaxEyeSide, &pw) || !ParseCount(x + 1, kMaxEyeSide, &ph)) return false;
  *width = pw;
  *height = ph;
  return true;
}

RuntimeSettings ReadRuntimeSettings(EnvLookup lookup) {
  if (!lookup) lookup = [](const char* name) -> const char* { return std::getenv(name); };
  RuntimeSettings s;
  if (const char* v = lookup("VELL_HMD")) {
    if (std::strcmp(v, "absent") == 0) s.present = false;
    else if (*v && std::strcmp(v, "present") != 0) Ignored("VELL_HMD", v);
  }
  if (const char* v = lookup("VELL_HMD_EYE")) {
    if (!ParseEyeSize(v, &s.eyeWidth, &s.eyeHeight)) Ignored("VELL_HMD_EYE", v);
  }
  if (const char* v = lookup("VELL_HMD_PREVIEW")) {
    if (IsOff(v)) s.preview = false;
    else if (!IsOn(v)) Ignored("VELL_HMD_PREVIEW", v);
  }
  if (const char* v = lookup("VELL_HMD_DUMP")) s.dumpDirectory = v;
  if (const char* v = lookup("VELL_HMD_DUMP_EVERY")) {
    if (!ParseCount(v, 1u << 30, &s.dumpEvery)) Ignored("VELL_HMD_DUMP_EVERY", v);
  }
  if (const char* v = lookup("VELL_HMD_LOOK")) {
    if (IsOn(v)) s.lookAround = true;
    else if (!IsOff(v)) Ignored("VELL_HMD_LOOK", v);
  }
  if (const char* v = lookup("VELL_HMD_STATS")) {
    if (IsOff(v)) s.printStats = false;
    else if (!IsOn(v)) Ignored("VELL_HMD_STATS", v);
  }
  if (const char* v = lookup("VELL_HMD_EXIT_AFTER")) {
    if (!ParseCount(v, 1u << 30, &s.exitAfter)) Ignored("VELL_HMD_EXIT_AFTER", v);
  }
  return s;
}

}  // namespace hmd

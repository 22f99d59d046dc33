/*
 * Builds the advice for a user whose OpenXR runtime was not found: where the loader looks, filled
 * in from the environment, and which manifest to name for the simulated headset. It loads nothing
 * and only reads variables and looks for one file.
 */
#include "headset/openxr/RuntimeSearch.h"

#include <filesystem>
#include <system_error>

namespace headset::openxr {

std::string RuntimeSearchLine(platform::EnvLookup lookup) {
  const platform::Settings settings(lookup);
  const char* named = settings.Raw("XR_RUNTIME_JSON");
  std::string line = "the OpenXR loader looks for the active runtime in XR_RUNTIME_JSON (";
  line += named ? std::string("now ") + named : "not set";
#if defined(_WIN32)
  line += "), then in the registry's HKEY_LOCAL_MACHINE\\SOFTWARE\\Khronos\\OpenXR\\1, value ActiveRuntime";
#else
  line += "), then in openxr/1/active_runtime.json under ";
  // The user's folder first, then the system's, as the XDG rules order them.
  if (const char* home = settings.Raw("XDG_CONFIG_HOME"))
    line += home;
  else if (const char* user = settings.Raw("HOME"))
    line += std::string(user) + "/.config";
  else
    line += "~/.config";
  const char* dirs = settings.Raw("XDG_CONFIG_DIRS");
  std::string system = dirs ? dirs : "/etc/xdg";
  // Turns a colon list into a readable one: /a:/b becomes /a, /b. The inserted text has no colon,
  // so the loop ends.
  for (size_t colon; (colon = system.find(':')) != std::string::npos;) system.replace(colon, 1, ", ");
  line += ", " + system + " and /etc";
#endif
  return line;
}

std::string SimulatedRuntimeHint(const std::string& manifest) {
  std::error_code error;
  // With error passed in, a path that cannot be examined counts as not built instead of throwing.
  const bool built = !manifest.empty() && std::filesystem::is_regular_file(manifest, error);
  const std::string where =
      built ? manifest : "BUILD/simhmd/openxr/vell-openxr-runtime.json (the build writes it beside the runtime)";
  return "to try the simulated headset, set XR_RUNTIME_JSON=" + where;
}

}  // namespace headset::openxr

/*
 * Turns environment settings into the runtime's options. ReadRuntimeOptions starts from the
 * defaults and lets ParseExtensionList replace the extension choices; a list that cannot be used
 * leaves the defaults standing and is reported.
 */
#include "simhmd/openxr/RuntimeOptions.h"

#include <string>
#include <string_view>

namespace simhmd::openxr {

bool ParseExtensionList(const char* text, RuntimeOptions* options) {
  std::string_view rest(text ? text : "");
  if (rest == "none") {
    options->offerFormatList = options->offerDepth = false;
    return true;
  }
  // Work on a copy, so that a list failing halfway, such as "depth,foo", leaves the caller's
  // options as they were.
  RuntimeOptions parsed = *options;
  parsed.offerFormatList = parsed.offerDepth = false;
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    if (name == "format-list")
      parsed.offerFormatList = true;
    else if (name == "depth")
      parsed.offerDepth = true;
    else
      return false;
    if (comma == std::string_view::npos) break;
    // After a trailing comma an empty name remains, which the next round refuses; "none" is
    // likewise refused inside a longer list.
    rest.remove_prefix(comma + 1);
  }
  *options = parsed;
  return true;
}

RuntimeOptions ReadRuntimeOptions(platform::EnvLookup lookup) {
  const platform::Settings settings(lookup);
  RuntimeOptions options;
  // The loader asks for the extensions more than once: a value that cannot
  // be used is refused once, not at every look.
  static std::string refused;
  const char* extensions = settings.Raw("VELL_HMD_XR_EXTENSIONS");
  if (extensions && !ParseExtensionList(extensions, &options) && refused != extensions) {
    refused = extensions;
    platform::Settings::Refuse("VELL_HMD_XR_EXTENSIONS", extensions, "format-list and depth, comma-separated, or none",
                               "depth");
  }
  options.strictSwapchains = settings.Flag("VELL_HMD_STRICT_SWAPCHAIN", options.strictSwapchains);
  return options;
}

}  // namespace simhmd::openxr

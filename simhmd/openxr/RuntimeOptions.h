// The OpenXR runtime's own settings, beside the headset's (simhmd/RuntimeSettings.h):
// which optional extensions it offers and how strictly it makes swapchain
// images, so that a program can be tried against the kinds of runtime it
// will meet:
//
//   VELL_HMD_XR_EXTENSIONS=LIST  the optional extensions offered, comma-separated:
//                                format-list (XR_KHR_vulkan_swapchain_format_list
//                                with XR_KHR_vulkan_enable, which OpenXR 1.0 has
//                                it depend on),
//                                depth (XR_KHR_composition_layer_depth); none for
//                                neither (default: depth)
//   VELL_HMD_STRICT_SWAPCHAIN=1  a swapchain asked for with a mutable format gets
//                                one only where the application names its view
//                                formats through the format list, as runtimes that
//                                keep their images compressible do (default off:
//                                every such image is made mutable)
//
// Read when the loader asks for the extensions and again for each instance.
#pragma once

#include <string>

#include "platform/Settings.h"

namespace simhmd::openxr {

struct RuntimeOptions {
  // Off unless asked for: Debian's OpenXR core validation layer (1.0.20)
  // refuses a swapchain whose create info names its view formats, so a
  // program offered the list under that layer would meet refusals.
  bool offerFormatList = false;
  bool offerDepth = true;
  bool strictSwapchains = false;
};

RuntimeOptions ReadRuntimeOptions(platform::EnvLookup lookup = nullptr);

// "format-list,depth", "depth", "none", ...: false for anything else.
bool ParseExtensionList(const char* text, RuntimeOptions* options);

}  // namespace simhmd::openxr

// The interaction profiles of OpenXR 1.0 core and the input and
// output paths each one has, to check the bindings an application suggests.
#pragma once

#include <string>

namespace simhmd::openxr {

// /user/head, /user/hand/left, /user/hand/right, /user/gamepad, /user/treadmill.
bool IsTopLevelUserPath(const std::string& path);

// True when `profile` names a known interaction profile.
bool IsKnownProfile(const std::string& profile);

// True when `binding` (e.g. "/user/hand/left/input/select/click", or an input
// named without its component, "/user/hand/left/input/trigger") exists on
// `profile`.
bool ProfileHasBinding(const std::string& profile, const std::string& binding);

}  // namespace simhmd::openxr

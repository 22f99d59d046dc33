/*
 * Answers whether a binding path exists on an interaction profile, by searching a constant table.
 * A row joins a profile and some user paths with the inputs and outputs found there, and one
 * profile may be spread over several rows. ProfileHasBinding splits a binding into its user path
 * and the rest, then has Matches compare the rest with the row's entries. Nothing here changes
 * after start-up, and lookups are plain linear searches over strings.
 */
#include "simhmd/openxr/InteractionProfiles.h"

#include <initializer_list>

namespace simhmd::openxr {
namespace {

constexpr const char* kTopLevelUserPaths[] = {"/user/head", "/user/hand/left", "/user/hand/right", "/user/gamepad",
                                              "/user/treadmill"};

// One profile's inputs and outputs on some of its user paths; a profile whose
// hands differ has one row per hand.
struct ProfileRow {
  const char* profile;
  std::initializer_list<const char*> userPaths;
  // Relative to each of the user paths, without a leading slash. An initializer_list does not own
  // its elements: they last here because the rows are braced directly into a namespace-scope
  // array, and would dangle in a row filled from a temporary list.
  std::initializer_list<const char*> paths;
};

constexpr const char* kLeft = "/user/hand/left";
constexpr const char* kRight = "/user/hand/right";

// A binding exists if any row of its profile has it, so the order of rows does not matter. The
// touch controller has three rows: the left hand's buttons, the right hand's, and what both share.
// An input added to the shared row appears on both hands.
const ProfileRow kProfiles[] = {
    {"/interaction_profiles/khr/simple_controller",
     {kLeft, kRight},
     {"input/select/click", "input/menu/click", "input/grip/pose", "input/aim/pose", "output/haptic"}},
    {"/interaction_profiles/google/daydream_controller",
     {kLeft, kRight},
     {"input/select/click", "input/trackpad/x", "input/trackpad/y", "input/trackpad/click", "input/trackpad/touch",
      "input/grip/pose", "input/aim/pose"}},
    {"/interaction_profiles/htc/vive_controller",
     {kLeft, kRight},
     {"input/system/click", "input/squeeze/click", "input/menu/click", "input/trigger/click", "input/trigger/value",
      "input/trackpad/x", "input/trackpad/y", "input/trackpad/click", "input/trackpad/touch", "input/grip/pose",
      "input/aim/pose", "output/haptic"}},
    {"/interaction_profiles/htc/vive_pro",
     {"/user/head"},
     {"input/system/click", "input/volume_up/click", "input/volume_down/click", "input/mute_mic/click"}},
    {"/interaction_profiles/microsoft/motion_controller",
     {kLeft, kRight},
     {"input/menu/click", "input/squeeze/click", "input/trigger/value", "input/thumbstick/x", "input/thumbstick/y",
      "input/thumbstick/click", "input/trackpad/x", "input/trackpad/y", "input/trackpad/click", "input/trackpad/touch",
      "input/grip/pose", "input/aim/pose", "output/haptic"}},
    {"/interaction_profiles/microsoft/xbox_controller",
     {"/user/gamepad"},
     {"input/menu/click",
      "input/view/click",
      "input/a/click",
      "input/b/click",
      "input/x/click",
      "input/y/click",
      "input/dpad_down/click",
      "input/dpad_right/click",
      "input/dpad_up/click",
      "input/dpad_left/click",
      "input/shoulder_left/click",
      "input/shoulder_right/click",
      "input/thumbstick_left/click",
      "input/thumbstick_right/click",
      "input/trigger_left/value",
      "input/trigger_right/value",
      "input/thumbstick_left/x",
      "input/thumbstick_left/y",
      "input/thumbstick_right/x",
      "input/thumbstick_right/y",
      "output/haptic_left",
      "output/haptic_right",
      "output/haptic_left_trigger",
      "output/haptic_right_trigger"}},
    {"/interaction_profiles/oculus/go_controller",
     {kLeft, kRight},
     {"input/system/click", "input/trigger/click", "input/back/click", "input/trackpad/x", "input/trackpad/y",
      "input/trackpad/click", "input/trackpad/touch", "input/grip/pose", "input/aim/pose"}},
    {"/interaction_profiles/oculus/touch_controller",
     {kLeft},
     {"input/x/click", "input/x/touch", "input/y/click", "input/y/touch", "input/menu/click"}},
    {"/interaction_profiles/oculus/touch_controller",
     {kRight},
     {"input/a/click", "input/a/touch", "input/b/click", "input/b/touch", "input/system/click"}},
    {"/interaction_profiles/oculus/touch_controller",
     {kLeft, kRight},
     {"input/squeeze/value", "input/trigger/value", "input/trigger/touch", "input/thumbstick/x", "input/thumbstick/y",
      "input/thumbstick/click", "input/thumbstick/touch", "input/thumbrest/touch", "input/grip/pose", "input/aim/pose",
      "output/haptic"}},
    {"/interaction_profiles/valve/index_controller",
     {kLeft, kRight},
     {"input/system/click",  "input/system/touch",     "input/a/click",          "input/a/touch",
      "input/b/click",       "input/b/touch",          "input/squeeze/value",    "input/squeeze/force",
      "input/trigger/click", "input/trigger/value",    "input/trigger/touch",    "input/thumbstick/x",
      "input/thumbstick/y",  "input/thumbstick/click", "input/thumbstick/touch", "input/trackpad/x",
      "input/trackpad/y",    "input/trackpad/force",   "input/trackpad/touch",   "input/grip/pose",
      "input/aim/pose",      "output/haptic"}},
};

// "input/trigger/value" also answers to "input/trigger": an input named
// without its component leaves the choice of component to the runtime.
bool Matches(const std::string& leaf, const std::string& asked) {
  if (leaf == asked) return true;
  // The short form is for inputs alone; an output must be named in full. The size test also keeps
  // leaf[asked.size()] below within the string.
  if (asked.rfind("input/", 0) != 0 || leaf.size() <= asked.size()) return false;
  // The text asked for must end where a component of the leaf ends: "input/trigger" fits
  // "input/trigger/value", but "input/trig" does not, as the next character is 'g' and not a
  // slash.
  if (leaf.compare(0, asked.size(), asked) != 0 || leaf[asked.size()] != '/') return false;
  // Only the identifier may be left out, never more: "input" alone is no input.
  return asked.find('/', 6) == std::string::npos;
}

}  // namespace

bool IsTopLevelUserPath(const std::string& path) {
  for (const char* p : kTopLevelUserPaths)
    if (path == p) return true;
  return false;
}

bool IsKnownProfile(const std::string& profile) {
  for (const ProfileRow& row : kProfiles)
    if (profile == row.profile) return true;
  return false;
}

bool ProfileHasBinding(const std::string& profile, const std::string& binding) {
  // The search goes on past rows that do not fit. "/user/hand/left/input/trigger" on the touch
  // controller finds nothing in the left row, skips the right one, and matches
  // "input/trigger/value" in the shared row.
  for (const ProfileRow& row : kProfiles) {
    if (profile != row.profile) continue;
    for (const char* user : row.userPaths) {
      // The slash makes the user path match as a whole, so "/user/hand/leftover/..." is not taken
      // for the left hand; it also leaves the rest without a leading slash, as the table has it.
      std::string prefix = std::string(user) + "/";
      if (binding.compare(0, prefix.size(), prefix) != 0) continue;
      std::string rest = binding.substr(prefix.size());
      for (const char* leaf : row.paths)
        if (Matches(leaf, rest)) return true;
    }
  }
  // Also the answer for an unknown profile; IsKnownProfile tells the two cases apart.
  return false;
}

}  // namespace simhmd::openxr

/*
 * Keeps actions and action sets as copies of their creation data, together with the bindings
 * suggested for each profile. Suggestions hold handles, not pointers, so ActionRegistry::Forget
 * has to be called before the action is destroyed.
 */
#include "simhmd/openxr/Actions.h"

#include <algorithm>

namespace simhmd::openxr {

Action::Action(ActionSet* set, const XrActionCreateInfo& info)
    : HandleObject(kKind),
      set_(set),
      type_(info.actionType),
      name_(info.actionName),
      localizedName_(info.localizedActionName),
      subactionPaths_(info.subactionPaths, info.subactionPaths + info.countSubactionPaths) {}

bool Action::FitsSubactionPath(XrPath path) const {
  return path == XR_NULL_PATH ||
         std::find(subactionPaths_.begin(), subactionPaths_.end(), path) != subactionPaths_.end();
}

ActionSet::ActionSet(Instance* owner, const XrActionSetCreateInfo& info)
    : HandleObject(kKind), owner_(owner), name_(info.actionSetName), localizedName_(info.localizedActionSetName) {}

bool ActionRegistry::AnyAttached() const {
  return std::any_of(sets_.begin(), sets_.end(), [](auto& set) { return set->Attached(); });
}

void ActionRegistry::Forget(const Action* action) {
  XrAction handle = action->Handle<XrAction>();
  // Every profile is searched, since one action may be bound under several. A profile whose list
  // becomes empty keeps its entry.
  for (auto& [profile, bindings] : suggestions_)
    bindings.erase(std::remove_if(bindings.begin(), bindings.end(), [&](auto& b) { return b.action == handle; }),
                   bindings.end());
}

}  // namespace simhmd::openxr

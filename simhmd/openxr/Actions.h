// Action sets, actions and the bindings the application suggests for them.
// The simulated headset has no controllers: everything is checked as a
// runtime with controllers would check it, and no input is ever active.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simhmd/openxr/Handles.h"
#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

class ActionSet;
class Instance;

class Action : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::Action;
  static constexpr const char* kTypeName = "XrAction";
  Action(ActionSet* set, const XrActionCreateInfo& info);

  ActionSet* Set() const { return set_; }
  XrActionType Type() const { return type_; }
  const std::string& Name() const { return name_; }
  const std::string& LocalizedName() const { return localizedName_; }
  // XR_NULL_PATH always fits; otherwise one of the paths the action was made with.
  bool FitsSubactionPath(XrPath path) const;
  const std::vector<XrPath>& SubactionPaths() const { return subactionPaths_; }

 private:
  ActionSet* set_;
  XrActionType type_;
  std::string name_;
  std::string localizedName_;
  std::vector<XrPath> subactionPaths_;
};

class ActionSet : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::ActionSet;
  static constexpr const char* kTypeName = "XrActionSet";
  ActionSet(Instance* owner, const XrActionSetCreateInfo& info);
  Instance* Owner() const { return owner_; }

  const std::string& Name() const { return name_; }
  const std::string& LocalizedName() const { return localizedName_; }
  // Attached to a session: from then on no action may be added.
  bool Attached() const { return attached_; }
  void MarkAttached() { attached_ = true; }
  std::vector<std::unique_ptr<Action>>& Actions() { return actions_; }

 private:
  Instance* owner_;
  std::string name_;
  std::string localizedName_;
  bool attached_ = false;
  std::vector<std::unique_ptr<Action>> actions_;
};

// Everything about actions an instance keeps.
class ActionRegistry {
 public:
  std::vector<std::unique_ptr<ActionSet>>& Sets() { return sets_; }
  // Any set attached to any session: suggestions are closed from then on.
  bool AnyAttached() const;
  // The last suggestion for each profile replaces the earlier one.
  std::map<XrPath, std::vector<XrActionSuggestedBinding>>& Suggestions() { return suggestions_; }
  // Drops what refers to a destroyed action.
  void Forget(const Action* action);

 private:
  std::vector<std::unique_ptr<ActionSet>> sets_;
  std::map<XrPath, std::vector<XrActionSuggestedBinding>> suggestions_;
};

}  // namespace simhmd::openxr

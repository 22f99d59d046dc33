#include "simhmd/openxr/Actions.h"

#include <algorithm>

#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/InteractionProfiles.h"
#include "simhmd/openxr/Session.h"

namespace simhmd::openxr {

Action::Action(ActionSet* set, const XrActionCreateInfo& info)
    : HandleObject(kKind), set_(set), type_(info.actionType), name_(info.actionName),
      localizedName_(info.localizedActionName),
      subactionPaths_(info.subactionPaths, info.subactionPaths + info.countSubactionPaths) {}

bool Action::FitsSubactionPath(XrPath path) const {
  return path == XR_NULL_PATH || std::find(subactionPaths_.begin(), subactionPaths_.end(), path) != subactionPaths_.end();
}

ActionSet::ActionSet(Instance* owner, const XrActionSetCreateInfo& info)
    : HandleObject(kKind), owner_(owner), name_(info.actionSetName), localizedName_(info.localizedActionSetName) {}

bool ActionRegistry::AnyAttached() const {
  return std::any_of(sets_.begin(), sets_.end(), [](auto& set) { return set->Attached(); });
}

void ActionRegistry::Forget(const Action* action) {
  XrAction handle = action->Handle<XrAction>();
  for (auto& [profile, bindings] : suggestions_)
    bindings.erase(std::remove_if(bindings.begin(), bindings.end(), [&](auto& b) { return b.action == handle; }),
                   bindings.end());
}

namespace {

// The name rules action sets and actions share: a fixed-size, terminated
// name that is one path name, and a localized name that is not empty.
XrResult CheckNames(const char* name, size_t nameSize, const char* localized, size_t localizedSize) {
  if (strnlen(name, nameSize) == nameSize || strnlen(localized, localizedSize) == localizedSize)
    return XR_ERROR_VALIDATION_FAILURE;
  if (name[0] == '\0') return XR_ERROR_NAME_INVALID;
  if (!IsPathName(name)) return XR_ERROR_PATH_FORMAT_INVALID;
  if (localized[0] == '\0') return XR_ERROR_LOCALIZED_NAME_INVALID;
  return XR_SUCCESS;
}

template <typename Items>
XrResult CheckUnique(const Items& items, const char* name, const char* localized) {
  for (auto& item : items) {
    if (item->Name() == name) return XR_ERROR_NAME_DUPLICATED;
    if (item->LocalizedName() == localized) return XR_ERROR_LOCALIZED_NAME_DUPLICATED;
  }
  return XR_SUCCESS;
}

// A path the application names: one this instance gave out (PATH_INVALID
// otherwise), and for subaction paths a top-level user path (PATH_UNSUPPORTED).
XrResult CheckUserPath(Instance* instance, XrPath path) {
  const std::string* text = instance->Paths().ToString(path);
  if (!text) return XR_ERROR_PATH_INVALID;
  return IsTopLevelUserPath(*text) ? XR_SUCCESS : XR_ERROR_PATH_UNSUPPORTED;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateActionSet(XrInstance handle, const XrActionSetCreateInfo* info, XrActionSet* out) {
  Lock lock(RuntimeLock());
  Instance* instance = Find<Instance>(handle);
  if (!instance) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_ACTION_SET_CREATE_INFO) || !out) return XR_ERROR_VALIDATION_FAILURE;
  if (XrResult r = CheckNames(info->actionSetName, sizeof info->actionSetName, info->localizedActionSetName,
                              sizeof info->localizedActionSetName);
      r != XR_SUCCESS)
    return r;
  auto& sets = instance->Actions().Sets();
  if (XrResult r = CheckUnique(sets, info->actionSetName, info->localizedActionSetName); r != XR_SUCCESS) return r;
  Adopt(sets, std::make_unique<ActionSet>(instance, *info), out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroyActionSet(XrActionSet handle) {
  Lock lock(RuntimeLock());
  ActionSet* set = Find<ActionSet>(handle);
  if (!set) return XR_ERROR_HANDLE_INVALID;
  ActionRegistry& registry = set->Owner()->Actions();
  for (auto& action : set->Actions()) registry.Forget(action.get());
  Drop(registry.Sets(), set);
  return XR_SUCCESS;
}

constexpr XrActionType kActionTypes[] = {XR_ACTION_TYPE_BOOLEAN_INPUT, XR_ACTION_TYPE_FLOAT_INPUT,
                                         XR_ACTION_TYPE_VECTOR2F_INPUT, XR_ACTION_TYPE_POSE_INPUT,
                                         XR_ACTION_TYPE_VIBRATION_OUTPUT};

XRAPI_ATTR XrResult XRAPI_CALL CreateAction(XrActionSet handle, const XrActionCreateInfo* info, XrAction* out) {
  Lock lock(RuntimeLock());
  ActionSet* set = Find<ActionSet>(handle);
  if (!set) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_ACTION_CREATE_INFO) || !out) return XR_ERROR_VALIDATION_FAILURE;
  if (std::find(std::begin(kActionTypes), std::end(kActionTypes), info->actionType) == std::end(kActionTypes))
    return XR_ERROR_VALIDATION_FAILURE;
  if (info->countSubactionPaths > 0 && !info->subactionPaths) return XR_ERROR_VALIDATION_FAILURE;
  if (set->Attached()) return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
  if (XrResult r = CheckNames(info->actionName, sizeof info->actionName, info->localizedActionName,
                              sizeof info->localizedActionName);
      r != XR_SUCCESS)
    return r;
  if (XrResult r = CheckUnique(set->Actions(), info->actionName, info->localizedActionName); r != XR_SUCCESS) return r;
  for (uint32_t i = 0; i < info->countSubactionPaths; ++i) {
    if (XrResult r = CheckUserPath(set->Owner(), info->subactionPaths[i]); r != XR_SUCCESS) return r;
    if (std::count(info->subactionPaths, info->subactionPaths + info->countSubactionPaths, info->subactionPaths[i]) > 1)
      return XR_ERROR_PATH_UNSUPPORTED;
  }
  Adopt(set->Actions(), std::make_unique<Action>(set, *info), out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroyAction(XrAction handle) {
  Lock lock(RuntimeLock());
  Action* action = Find<Action>(handle);
  if (!action) return XR_ERROR_HANDLE_INVALID;
  ActionSet* set = action->Set();
  set->Owner()->Actions().Forget(action);
  Drop(set->Actions(), action);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL SuggestInteractionProfileBindings(XrInstance handle,
                                                                const XrInteractionProfileSuggestedBinding* info) {
  Lock lock(RuntimeLock());
  Instance* instance = Find<Instance>(handle);
  if (!instance) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING) || info->countSuggestedBindings == 0 ||
      !info->suggestedBindings)
    return XR_ERROR_VALIDATION_FAILURE;
  ActionRegistry& registry = instance->Actions();
  if (registry.AnyAttached()) return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
  const std::string* profile = instance->Paths().ToString(info->interactionProfile);
  if (!profile) return XR_ERROR_PATH_INVALID;
  if (!IsKnownProfile(*profile)) return XR_ERROR_PATH_UNSUPPORTED;
  for (uint32_t i = 0; i < info->countSuggestedBindings; ++i) {
    const XrActionSuggestedBinding& binding = info->suggestedBindings[i];
    Action* action = Find<Action>(binding.action);
    if (!action || action->Set()->Owner() != instance) return XR_ERROR_HANDLE_INVALID;
    const std::string* path = instance->Paths().ToString(binding.binding);
    if (!path) return XR_ERROR_PATH_INVALID;
    if (!ProfileHasBinding(*profile, *path)) return XR_ERROR_PATH_UNSUPPORTED;
  }
  registry.Suggestions()[info->interactionProfile].assign(info->suggestedBindings,
                                                          info->suggestedBindings + info->countSuggestedBindings);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL AttachSessionActionSets(XrSession handle, const XrSessionActionSetsAttachInfo* info) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO) || info->countActionSets == 0 || !info->actionSets)
    return XR_ERROR_VALIDATION_FAILURE;
  std::vector<ActionSet*> sets;
  for (uint32_t i = 0; i < info->countActionSets; ++i) {
    ActionSet* set = Find<ActionSet>(info->actionSets[i]);
    if (!set || set->Owner() != session->Owner()) return XR_ERROR_HANDLE_INVALID;
    sets.push_back(set);
  }
  if (session->ActionSetsAttached()) return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
  for (ActionSet* set : sets) set->MarkAttached();
  session->AttachActionSets(std::move(sets));
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetCurrentInteractionProfile(XrSession handle, XrPath topLevelUserPath,
                                                           XrInteractionProfileState* state) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(state, XR_TYPE_INTERACTION_PROFILE_STATE)) return XR_ERROR_VALIDATION_FAILURE;
  if (XrResult r = CheckUserPath(session->Owner(), topLevelUserPath); r != XR_SUCCESS) return r;
  if (!session->ActionSetsAttached()) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
  state->interactionProfile = XR_NULL_PATH;   // no controller is ever connected
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL SyncActions(XrSession handle, const XrActionsSyncInfo* info) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_ACTIONS_SYNC_INFO) || (info->countActiveActionSets > 0 && !info->activeActionSets))
    return XR_ERROR_VALIDATION_FAILURE;
  for (uint32_t i = 0; i < info->countActiveActionSets; ++i) {
    const XrActiveActionSet& active = info->activeActionSets[i];
    ActionSet* set = Find<ActionSet>(active.actionSet);
    if (!set) return XR_ERROR_HANDLE_INVALID;
    if (!session->HasAttached(set)) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
    if (active.subactionPath != XR_NULL_PATH) {
      if (XrResult r = CheckUserPath(session->Owner(), active.subactionPath); r != XR_SUCCESS) return r;
    }
  }
  return session->Lifecycle().State() == XR_SESSION_STATE_FOCUSED ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
}

// The checks every query of one action makes: a live action of an attached
// set, of the asked-for type, and a subaction path it was made with.
XrResult FindAttachedAction(Session* session, XrAction handle, XrPath subactionPath,
                            std::initializer_list<XrActionType> types, Action** out) {
  Action* action = Find<Action>(handle);
  if (!action) return XR_ERROR_HANDLE_INVALID;
  if (!session->HasAttached(action->Set())) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
  if (types.size() && std::find(types.begin(), types.end(), action->Type()) == types.end())
    return XR_ERROR_ACTION_TYPE_MISMATCH;
  if (subactionPath != XR_NULL_PATH && !session->Owner()->Paths().Valid(subactionPath)) return XR_ERROR_PATH_INVALID;
  if (!action->FitsSubactionPath(subactionPath)) return XR_ERROR_PATH_UNSUPPORTED;
  *out = action;
  return XR_SUCCESS;
}

// Inputs are never active: the state is all zero apart from its header.
template <typename State>
XrResult InactiveState(XrSession handle, const XrActionStateGetInfo* info, State* state, XrStructureType stateType,
                       XrActionType actionType) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_ACTION_STATE_GET_INFO) || !HasType(state, stateType)) return XR_ERROR_VALIDATION_FAILURE;
  Action* action;
  if (XrResult r = FindAttachedAction(session, info->action, info->subactionPath, {actionType}, &action);
      r != XR_SUCCESS)
    return r;
  void* next = state->next;
  *state = State{};
  state->type = stateType;
  state->next = next;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetActionStateBoolean(XrSession s, const XrActionStateGetInfo* i, XrActionStateBoolean* o) {
  return InactiveState(s, i, o, XR_TYPE_ACTION_STATE_BOOLEAN, XR_ACTION_TYPE_BOOLEAN_INPUT);
}
XRAPI_ATTR XrResult XRAPI_CALL GetActionStateFloat(XrSession s, const XrActionStateGetInfo* i, XrActionStateFloat* o) {
  return InactiveState(s, i, o, XR_TYPE_ACTION_STATE_FLOAT, XR_ACTION_TYPE_FLOAT_INPUT);
}
XRAPI_ATTR XrResult XRAPI_CALL GetActionStateVector2f(XrSession s, const XrActionStateGetInfo* i,
                                                     XrActionStateVector2f* o) {
  return InactiveState(s, i, o, XR_TYPE_ACTION_STATE_VECTOR2F, XR_ACTION_TYPE_VECTOR2F_INPUT);
}
XRAPI_ATTR XrResult XRAPI_CALL GetActionStatePose(XrSession s, const XrActionStateGetInfo* i, XrActionStatePose* o) {
  return InactiveState(s, i, o, XR_TYPE_ACTION_STATE_POSE, XR_ACTION_TYPE_POSE_INPUT);
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateBoundSourcesForAction(XrSession handle,
                                                             const XrBoundSourcesForActionEnumerateInfo* info,
                                                             uint32_t capacity, uint32_t* count, XrPath* out) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_BOUND_SOURCES_FOR_ACTION_ENUMERATE_INFO)) return XR_ERROR_VALIDATION_FAILURE;
  Action* action;
  if (XrResult r = FindAttachedAction(session, info->action, XR_NULL_PATH, {}, &action); r != XR_SUCCESS) return r;
  return FillArray<XrPath>(capacity, count, out, {});   // nothing is bound without controllers
}

XRAPI_ATTR XrResult XRAPI_CALL GetInputSourceLocalizedName(XrSession handle, const XrInputSourceLocalizedNameGetInfo* info,
                                                          uint32_t capacity, uint32_t* count, char* buffer) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_INPUT_SOURCE_LOCALIZED_NAME_GET_INFO) || info->whichComponents == 0)
    return XR_ERROR_VALIDATION_FAILURE;
  if (!session->ActionSetsAttached()) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
  if (!session->Owner()->Paths().Valid(info->sourcePath)) return XR_ERROR_PATH_INVALID;
  // Sources come from xrEnumerateBoundSourcesForAction, which has none to give.
  return XR_ERROR_PATH_UNSUPPORTED;
}

XrResult CheckHaptic(XrSession handle, const XrHapticActionInfo* info) {
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_HAPTIC_ACTION_INFO)) return XR_ERROR_VALIDATION_FAILURE;
  Action* action;
  return FindAttachedAction(session, info->action, info->subactionPath, {XR_ACTION_TYPE_VIBRATION_OUTPUT}, &action);
}

XRAPI_ATTR XrResult XRAPI_CALL ApplyHapticFeedback(XrSession handle, const XrHapticActionInfo* info,
                                                  const XrHapticBaseHeader* feedback) {
  Lock lock(RuntimeLock());
  if (XrResult r = CheckHaptic(handle, info); r != XR_SUCCESS) return r;
  if (!HasType(feedback, XR_TYPE_HAPTIC_VIBRATION)) return XR_ERROR_VALIDATION_FAILURE;
  return XR_SUCCESS;   // nothing to vibrate
}

XRAPI_ATTR XrResult XRAPI_CALL StopHapticFeedback(XrSession handle, const XrHapticActionInfo* info) {
  Lock lock(RuntimeLock());
  return CheckHaptic(handle, info);
}

const EntryPoint kEntryPoints[] = {
    XRRT_ENTRY(CreateActionSet),
    XRRT_ENTRY(DestroyActionSet),
    XRRT_ENTRY(CreateAction),
    XRRT_ENTRY(DestroyAction),
    XRRT_ENTRY(SuggestInteractionProfileBindings),
    XRRT_ENTRY(AttachSessionActionSets),
    XRRT_ENTRY(GetCurrentInteractionProfile),
    XRRT_ENTRY(SyncActions),
    XRRT_ENTRY(GetActionStateBoolean),
    XRRT_ENTRY(GetActionStateFloat),
    XRRT_ENTRY(GetActionStateVector2f),
    XRRT_ENTRY(GetActionStatePose),
    XRRT_ENTRY(EnumerateBoundSourcesForAction),
    XRRT_ENTRY(GetInputSourceLocalizedName),
    XRRT_ENTRY(ApplyHapticFeedback),
    XRRT_ENTRY(StopHapticFeedback),
};

}  // namespace

std::span<const EntryPoint> ActionEntryPoints() { return kEntryPoints; }

}  // namespace simhmd::openxr

// Action sets, actions, binding suggestions and action states. The simulated
// headset has no controllers: every call is checked as a runtime with
// controllers would check it, and no input is ever active.
#include <algorithm>

#include "simhmd/openxr/Actions.h"
#include "simhmd/openxr/Calls.h"
#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/InteractionProfiles.h"
#include "simhmd/openxr/Session.h"
#include "simhmd/openxr/Verify.h"

namespace simhmd::openxr {
namespace {

// The name rules action sets and actions share: a fixed-size, terminated
// name that is one path name, and a localized name that is not empty.
XrResult CheckNames(Call& call, const char* name, size_t nameSize, const char* localized, size_t localizedSize) {
  // Both buffers are checked for a terminator first, because the path check and the %s in the
  // messages read up to one.
  XRRT_VERIFY(call.Terminated(name, nameSize, "the name"));
  XRRT_VERIFY(call.Terminated(localized, localizedSize, "the localized name"));
  if (name[0] == '\0') return call.Refuse(XR_ERROR_NAME_INVALID, "the name is empty");
  std::string why;
  if (!IsPathName(name, &why)) return call.Refuse(XR_ERROR_PATH_FORMAT_INVALID, "name \"%s\" %s", name, why.c_str());
  if (localized[0] == '\0') return call.Refuse(XR_ERROR_LOCALIZED_NAME_INVALID, "the localized name is empty");
  return XR_SUCCESS;
}

template <typename Items>
XrResult CheckUnique(Call& call, const Items& items, const char* name, const char* localized) {
  // The scope of uniqueness is the container the caller passes: sets are compared within their
  // instance, actions within their set. The two names are tested separately, so a fresh name with
  // a taken localized name is still refused.
  for (auto& item : items) {
    if (item->Name() == name) return call.Refuse(XR_ERROR_NAME_DUPLICATED, "name \"%s\" is taken", name);
    if (item->LocalizedName() == localized)
      return call.Refuse(XR_ERROR_LOCALIZED_NAME_DUPLICATED, "localized name \"%s\" is taken", localized);
  }
  return XR_SUCCESS;
}

// A path the application names: one this instance gave out (PATH_INVALID
// otherwise), and a top-level user path (PATH_UNSUPPORTED).
XrResult CheckUserPath(Call& call, const Instance& instance, XrPath path, const char* what) {
  const std::string* text = instance.Paths().ToString(path);
  if (!text)
    return call.Refuse(XR_ERROR_PATH_INVALID, "%s %llu was never given out by this instance", what,
                       static_cast<unsigned long long>(path));
  if (IsTopLevelUserPath(*text)) return XR_SUCCESS;
  return call.Refuse(XR_ERROR_PATH_UNSUPPORTED, "%s %s is no top-level user path", what, text->c_str());
}

XrResult CheckAttached(Call& call, const Session& session, const ActionSet& set) {
  // The session is asked, not the set: the set's own Attached flag only says that some session has
  // taken it, which does not make it usable in this one.
  if (session.HasAttached(&set)) return XR_SUCCESS;
  return call.Refuse(XR_ERROR_ACTIONSET_NOT_ATTACHED, "action set \"%s\" is not attached to the session",
                     set.Name().c_str());
}

// The set is stored as the last step, after the handle, the structure, the output pointer and the
// names have been checked, so a refused call registers nothing. Names are compared only with sets
// now in the registry.
XRAPI_ATTR XrResult XRAPI_CALL CreateActionSet(XrInstance handle, const XrActionSetCreateInfo* info, XrActionSet* out) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_ACTION_SET_CREATE_INFO, "createInfo"));
  XRRT_VERIFY(call.Pointer(out, "actionSet"));
  XRRT_VERIFY(CheckNames(call, info->actionSetName, sizeof info->actionSetName, info->localizedActionSetName,
                         sizeof info->localizedActionSetName));
  auto& sets = instance->Actions().Sets();
  XRRT_VERIFY(CheckUnique(call, sets, info->actionSetName, info->localizedActionSetName));
  Adopt(sets, std::make_unique<ActionSet>(instance, *info), out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroyActionSet(XrActionSet handle) {
  XRRT_CALL(call);
  ActionSet* set;
  XRRT_VERIFY(call.Find(handle, &set, "actionSet"));
  ActionRegistry& registry = set->Owner()->Actions();
  // Suggested bindings refer to actions by handle, and the set owns its actions through
  // unique_ptr. They are forgotten here, while each action is still alive to give its handle. The
  // registry belongs to the instance, so the reference outlives the set.
  for (auto& action : set->Actions()) registry.Forget(action.get());
  Drop(registry.Sets(), set);
  return XR_SUCCESS;
}

// CreateAction refuses a type outside this list before it builds an Action, so the type
// comparisons in later queries meet only these five values.
constexpr XrActionType kActionTypes[] = {XR_ACTION_TYPE_BOOLEAN_INPUT, XR_ACTION_TYPE_FLOAT_INPUT,
                                         XR_ACTION_TYPE_VECTOR2F_INPUT, XR_ACTION_TYPE_POSE_INPUT,
                                         XR_ACTION_TYPE_VIBRATION_OUTPUT};

// Adds an action to a set that is not attached yet. The order of the checks decides which error
// the application sees: an unknown type is reported before an attached set, and an attached set
// before a bad name.
XRAPI_ATTR XrResult XRAPI_CALL CreateAction(XrActionSet handle, const XrActionCreateInfo* info, XrAction* out) {
  XRRT_CALL(call);
  ActionSet* set;
  XRRT_VERIFY(call.Find(handle, &set, "actionSet"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_ACTION_CREATE_INFO, "createInfo"));
  XRRT_VERIFY(call.Pointer(out, "action"));
  if (std::find(std::begin(kActionTypes), std::end(kActionTypes), info->actionType) == std::end(kActionTypes))
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "action type %d is none OpenXR 1.0 defines", int(info->actionType));
  // A null array is accepted as long as the count is 0; the loop below and the Action constructor
  // then work on an empty range.
  if (info->countSubactionPaths > 0) XRRT_VERIFY(call.Pointer(info->subactionPaths, "subactionPaths"));
  // The flag is enough here, whichever session took the set. MarkAttached sets it and ActionSet
  // has no way to clear it, so the list of actions stays closed for the rest of the set's life.
  if (set->Attached())
    return call.Refuse(XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, "action set \"%s\" is attached to a session",
                       set->Name().c_str());
  XRRT_VERIFY(CheckNames(call, info->actionName, sizeof info->actionName, info->localizedActionName,
                         sizeof info->localizedActionName));
  XRRT_VERIFY(CheckUnique(call, set->Actions(), info->actionName, info->localizedActionName));
  for (uint32_t i = 0; i < info->countSubactionPaths; ++i) {
    XRRT_VERIFY(CheckUserPath(call, *set->Owner(), info->subactionPaths[i], "subaction path"));
    // Counts the path in the whole array, itself included, so 1 is the normal result. For left,
    // right, left the first entry already counts 2 and the call ends there. The check before this
    // one has shown that the path is known, so the message can dereference ToString.
    if (std::count(info->subactionPaths, info->subactionPaths + info->countSubactionPaths, info->subactionPaths[i]) > 1)
      return call.Refuse(XR_ERROR_PATH_UNSUPPORTED, "subaction path %s is given twice",
                         set->Owner()->Paths().ToString(info->subactionPaths[i])->c_str());
  }
  Adopt(set->Actions(), std::make_unique<Action>(set, *info), out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroyAction(XrAction handle) {
  XRRT_CALL(call);
  Action* action;
  XRRT_VERIFY(call.Find(handle, &action, "action"));
  // The set is fetched before the action goes, since it is needed to drop it. Forget comes first
  // for the same reason as in DestroyActionSet: it asks the live action for its handle.
  ActionSet* set = action->Set();
  set->Owner()->Actions().Forget(action);
  Drop(set->Actions(), action);
  return XR_SUCCESS;
}

// Records the bindings an application would like for one interaction profile. It is all or
// nothing: the loop checks each binding and the registry is written only after the last one
// passes, so one bad entry leaves the profile's earlier suggestion in place.
XRAPI_ATTR XrResult XRAPI_CALL SuggestInteractionProfileBindings(XrInstance handle,
                                                                 const XrInteractionProfileSuggestedBinding* info) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING, "suggestedBindings"));
  if (info->countSuggestedBindings == 0) return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "countSuggestedBindings is 0");
  XRRT_VERIFY(call.Pointer(info->suggestedBindings, "suggestedBindings->suggestedBindings"));
  ActionRegistry& registry = instance->Actions();
  if (registry.AnyAttached())
    return call.Refuse(XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, "action sets are attached to a session already");
  const std::string* profile = instance->Paths().ToString(info->interactionProfile);
  if (!profile)
    return call.Refuse(XR_ERROR_PATH_INVALID, "interaction profile %llu was never given out by this instance",
                       static_cast<unsigned long long>(info->interactionProfile));
  if (!IsKnownProfile(*profile))
    return call.Refuse(XR_ERROR_PATH_UNSUPPORTED, "%s is no interaction profile the runtime knows", profile->c_str());
  for (uint32_t i = 0; i < info->countSuggestedBindings; ++i) {
    const XrActionSuggestedBinding& binding = info->suggestedBindings[i];
    Action* action;
    XRRT_VERIFY(call.Find(binding.action, &action, "a suggested binding's action"));
    // The lookup by handle does not tie the action to this instance. Without this test the binding
    // would land in a registry that the action's own instance never cleans when the action is
    // destroyed.
    if (action->Set()->Owner() != instance)
      return call.Refuse(XR_ERROR_HANDLE_INVALID, "action \"%s\" belongs to another XrInstance",
                         action->Name().c_str());
    const std::string* path = instance->Paths().ToString(binding.binding);
    if (!path)
      return call.Refuse(XR_ERROR_PATH_INVALID, "binding %llu was never given out by this instance",
                         static_cast<unsigned long long>(binding.binding));
    // The profile itself was accepted before the loop, so a refusal here is about the path: one
    // that this instance gave out but the profile does not offer fails the whole call.
    if (!ProfileHasBinding(*profile, *path))
      return call.Refuse(XR_ERROR_PATH_UNSUPPORTED, "%s has no %s", profile->c_str(), path->c_str());
  }
  // The index operator makes the entry on a first suggestion, and assign replaces the list instead
  // of adding to it: three bindings followed by a call with one leave one. The elements are
  // copied, so the application's array is not needed after the call.
  registry.Suggestions()[info->interactionProfile].assign(info->suggestedBindings,
                                                          info->suggestedBindings + info->countSuggestedBindings);
  return XR_SUCCESS;
}

// Gives a session its action sets, which can happen once. The handles are resolved into a local
// list, and no set is marked until all of them have passed and the session is known to have none,
// so a refusal changes neither the sets nor the session.
XRAPI_ATTR XrResult XRAPI_CALL AttachSessionActionSets(XrSession handle, const XrSessionActionSetsAttachInfo* info) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO, "attachInfo"));
  if (info->countActionSets == 0) return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "countActionSets is 0");
  XRRT_VERIFY(call.Pointer(info->actionSets, "attachInfo->actionSets"));
  std::vector<ActionSet*> sets;
  for (uint32_t i = 0; i < info->countActionSets; ++i) {
    ActionSet* set;
    XRRT_VERIFY(call.FindOwned(info->actionSets[i], session->Owner(), &set, "an action set to attach"));
    sets.push_back(set);
  }
  if (session->ActionSetsAttached())
    return call.Refuse(XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, "the session has its action sets already");
  // Two records change together: the mark closes each set to new actions and the instance to new
  // suggestions, while the session's list is what CheckAttached consults. The list is moved away
  // last because the loop still reads it.
  for (ActionSet* set : sets) set->MarkAttached();
  session->AttachActionSets(std::move(sets));
  return XR_SUCCESS;
}

// For calls that name no action and only need the session to have been given its sets; calls that
// name an action or a set go through CheckAttached.
XrResult CheckAnyAttached(Call& call, const Session& session) {
  if (session.ActionSetsAttached()) return XR_SUCCESS;
  return call.Refuse(XR_ERROR_ACTIONSET_NOT_ATTACHED, "xrAttachSessionActionSets has not been called");
}

XRAPI_ATTR XrResult XRAPI_CALL GetCurrentInteractionProfile(XrSession handle, XrPath topLevelUserPath,
                                                            XrInteractionProfileState* state) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(state, XR_TYPE_INTERACTION_PROFILE_STATE, "interactionProfile"));
  // The path is checked before the attachment, so a bad path is reported even on a session without
  // action sets.
  XRRT_VERIFY(CheckUserPath(call, *session->Owner(), topLevelUserPath, "topLevelUserPath"));
  XRRT_VERIFY(CheckAnyAttached(call, *session));
  state->interactionProfile = XR_NULL_PATH;  // no controller is ever connected
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL SyncActions(XrSession handle, const XrActionsSyncInfo* info) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_ACTIONS_SYNC_INFO, "syncInfo"));
  // A count of 0 is accepted, with a null array too; the loop is then skipped and the session
  // state alone decides the result.
  if (info->countActiveActionSets > 0) XRRT_VERIFY(call.Pointer(info->activeActionSets, "syncInfo->activeActionSets"));
  for (uint32_t i = 0; i < info->countActiveActionSets; ++i) {
    const XrActiveActionSet& active = info->activeActionSets[i];
    ActionSet* set;
    XRRT_VERIFY(call.Find(active.actionSet, &set, "an active action set"));
    XRRT_VERIFY(CheckAttached(call, *session, *set));
    // XR_NULL_PATH stands for no restriction to one subaction path, so it is legal here and must
    // not reach the check for a user path.
    if (active.subactionPath != XR_NULL_PATH)
      XRRT_VERIFY(CheckUserPath(call, *session->Owner(), active.subactionPath, "an active set's subaction path"));
  }
  // XR_SESSION_NOT_FOCUSED is a success code in OpenXR: the call was valid, but a session without
  // focus gets no input. That is why it is returned directly and not through Refuse.
  return session->Lifecycle().State() == XR_SESSION_STATE_FOCUSED ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
}

// The checks every query of one action makes: a live action of an attached
// set, of one of `types` (any when empty), and a subaction path it was made with.
XrResult FindAttachedAction(Call& call, Session& session, XrAction handle, XrPath subactionPath,
                            std::initializer_list<XrActionType> types, Action** out) {
  // The output is filled before the later checks run, so it can be set although the call is
  // refused; callers may use it only after success. Attachment is tested before the type, so an
  // action of the wrong type in an unattached set is reported as not attached.
  XRRT_VERIFY(call.Find(handle, out, "action"));
  Action& action = **out;
  XRRT_VERIFY(CheckAttached(call, session, *action.Set()));
  // An empty list switches the type check off, which EnumerateBoundSourcesForAction relies on. The
  // message names only the first type of the list, which says it all while callers pass at most
  // one.
  if (types.size() && std::find(types.begin(), types.end(), action.Type()) == types.end())
    return call.Refuse(XR_ERROR_ACTION_TYPE_MISMATCH, "action \"%s\" is of type %d, not %d", action.Name().c_str(),
                       int(action.Type()), int(*types.begin()));
  return call.SubactionPath(*session.Owner(), action, subactionPath);
}

// Inputs are never active: the state is all zero apart from its header.
template <typename State>
XrResult InactiveState(Call& call, XrSession handle, const XrActionStateGetInfo* info, State* state,
                       XrStructureType stateType, XrActionType actionType) {
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_ACTION_STATE_GET_INFO, "getInfo"));
  XRRT_VERIFY(call.Struct(state, stateType, "state"));
  Action* action;
  // Each getter passes the one action type it may read, so asking for the float state of a boolean
  // action ends here with a type mismatch and leaves the state unwritten.
  XRRT_VERIFY(FindAttachedAction(call, *session, info->action, info->subactionPath, {actionType}, &action));
  // The next pointer belongs to the application's structure chain, so it is saved across the
  // reset. Clearing the whole structure also wipes its type, which is why both are put back
  // afterwards. What remains is isActive as XR_FALSE and zero values.
  void* next = state->next;
  *state = State{};
  state->type = stateType;
  state->next = next;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetActionStateBoolean(XrSession s, const XrActionStateGetInfo* i,
                                                     XrActionStateBoolean* o) {
  XRRT_CALL(call);
  return InactiveState(call, s, i, o, XR_TYPE_ACTION_STATE_BOOLEAN, XR_ACTION_TYPE_BOOLEAN_INPUT);
}
XRAPI_ATTR XrResult XRAPI_CALL GetActionStateFloat(XrSession s, const XrActionStateGetInfo* i, XrActionStateFloat* o) {
  XRRT_CALL(call);
  return InactiveState(call, s, i, o, XR_TYPE_ACTION_STATE_FLOAT, XR_ACTION_TYPE_FLOAT_INPUT);
}
XRAPI_ATTR XrResult XRAPI_CALL GetActionStateVector2f(XrSession s, const XrActionStateGetInfo* i,
                                                      XrActionStateVector2f* o) {
  XRRT_CALL(call);
  return InactiveState(call, s, i, o, XR_TYPE_ACTION_STATE_VECTOR2F, XR_ACTION_TYPE_VECTOR2F_INPUT);
}
// XrActionStatePose holds nothing but isActive after its header, so this answers only whether the
// pose is active; the pose itself is located through an action space.
XRAPI_ATTR XrResult XRAPI_CALL GetActionStatePose(XrSession s, const XrActionStateGetInfo* i, XrActionStatePose* o) {
  XRRT_CALL(call);
  return InactiveState(call, s, i, o, XR_TYPE_ACTION_STATE_POSE, XR_ACTION_TYPE_POSE_INPUT);
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateBoundSourcesForAction(XrSession handle,
                                                              const XrBoundSourcesForActionEnumerateInfo* info,
                                                              uint32_t capacity, uint32_t* count, XrPath* out) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_BOUND_SOURCES_FOR_ACTION_ENUMERATE_INFO, "enumerateInfo"));
  Action* action;
  // The query has no subaction path of its own and accepts an action of whatever type, hence
  // XR_NULL_PATH and the empty list.
  XRRT_VERIFY(FindAttachedAction(call, *session, info->action, XR_NULL_PATH, {}, &action));
  return call.Array<XrPath>(capacity, count, out, {});  // nothing is bound without controllers
}

// This call has no successful outcome, even for valid arguments. The checks still matter because
// they choose the error: no components requested, then no action sets attached, then an unknown
// path, and last a known path that is no bound source. The capacity, count and buffer are left
// untouched.
XRAPI_ATTR XrResult XRAPI_CALL GetInputSourceLocalizedName(XrSession handle,
                                                           const XrInputSourceLocalizedNameGetInfo* info,
                                                           uint32_t capacity, uint32_t* count, char* buffer) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_INPUT_SOURCE_LOCALIZED_NAME_GET_INFO, "getInfo"));
  if (info->whichComponents == 0) return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "whichComponents is 0");
  XRRT_VERIFY(CheckAnyAttached(call, *session));
  if (!session->Owner()->Paths().Valid(info->sourcePath))
    return call.Refuse(XR_ERROR_PATH_INVALID, "sourcePath %llu was never given out by this instance",
                       static_cast<unsigned long long>(info->sourcePath));
  // Sources come from xrEnumerateBoundSourcesForAction, which has none to give.
  return call.Refuse(XR_ERROR_PATH_UNSUPPORTED, "no source is bound: the headset has no controllers");
}

// The checks that starting and stopping a vibration share. The action found is not used
// afterwards; the local is there because FindAttachedAction needs somewhere to write it.
XrResult CheckHaptic(Call& call, XrSession handle, const XrHapticActionInfo* info) {
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_HAPTIC_ACTION_INFO, "hapticActionInfo"));
  Action* action;
  return FindAttachedAction(call, *session, info->action, info->subactionPath, {XR_ACTION_TYPE_VIBRATION_OUTPUT},
                            &action);
}

XRAPI_ATTR XrResult XRAPI_CALL ApplyHapticFeedback(XrSession handle, const XrHapticActionInfo* info,
                                                   const XrHapticBaseHeader* feedback) {
  XRRT_CALL(call);
  XRRT_VERIFY(CheckHaptic(call, handle, info));
  // The header must carry the vibration type, the one kind of feedback accepted here. The action
  // is checked first, so a wrong action is reported before a wrong feedback structure.
  XRRT_VERIFY(call.Struct(feedback, XR_TYPE_HAPTIC_VIBRATION, "hapticFeedback"));
  return XR_SUCCESS;  // nothing to vibrate
}

XRAPI_ATTR XrResult XRAPI_CALL StopHapticFeedback(XrSession handle, const XrHapticActionInfo* info) {
  XRRT_CALL(call);
  // No vibration is ever recorded, so there is nothing to clear and the result of the checks is
  // the result of the call. Stopping without an earlier start succeeds.
  return CheckHaptic(call, handle, info);
}

// The functions above sit in an unnamed namespace, so this table is how code elsewhere gets at
// them. A new call has to be added here as well as written.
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

// The span refers to an array with static storage, so it stays valid while the program runs.
std::span<const EntryPoint> ActionCalls() { return kEntryPoints; }

}  // namespace simhmd::openxr

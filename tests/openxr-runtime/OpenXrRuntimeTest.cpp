/*
 * Plays an OpenXR application against the simulated headset and checks its return codes, session
 * states, Vulkan validation messages, dumped eye pictures and stderr text. Each test first chooses
 * the runtime's settings with UseRuntime and then lets an XrTestClient create the instance, and
 * where needed the Vulkan device and the session. Wrong calls are kept as tables of deferred calls
 * that ExpectResults runs from top to bottom against the state the test has reached, so the place
 * of a table among the setup calls matters. Tests that read dumped files or the statistics line
 * close the client in an inner scope first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include <SDL2/SDL.h>

#include "simhmd/Png.h"
#include "platform/os/Files.h"
#include "platform/window/Window.h"
#include "tests/openxr-runtime/XrTestClient.h"

namespace {

using xrtest::XrTestClient;

// Gives the short names that the state sequences below are compared by. A state outside the list
// becomes "other", so an unexpected one still takes its place in the sequence and makes the
// comparison fail.
const char* StateName(XrSessionState s) {
  switch (s) {
    case XR_SESSION_STATE_IDLE:
      return "IDLE";
    case XR_SESSION_STATE_READY:
      return "READY";
    case XR_SESSION_STATE_SYNCHRONIZED:
      return "SYNCHRONIZED";
    case XR_SESSION_STATE_VISIBLE:
      return "VISIBLE";
    case XR_SESSION_STATE_FOCUSED:
      return "FOCUSED";
    case XR_SESSION_STATE_STOPPING:
      return "STOPPING";
    case XR_SESSION_STATE_EXITING:
      return "EXITING";
    default:
      return "other";
  }
}

// Joins a sequence with single spaces, without one at the front, so a whole history can be checked
// in one comparison and a failure prints both histories in full. An empty list gives an empty
// string.
std::string Names(const std::vector<XrSessionState>& states) {
  std::string out;
  for (XrSessionState s : states) out += std::string(out.empty() ? "" : " ") + StateName(s);
  return out;
}

// Turns text into a path inside an expression or a lambda. It uses EXPECT because gtest's ASSERT
// macros can only be used in functions returning void; on failure the test is marked failed and
// goes on with whatever the call left in the path.
XrPath Path(XrInstance instance, const char* text) {
  XrPath path = XR_NULL_PATH;
  EXPECT_EQ(xrStringToPath(instance, text, &path), XR_SUCCESS) << text;
  return path;
}

// A wrong call and the result OpenXR 1.0 gives it.
struct WrongCall {
  // Printed when the result differs, to tell the rows of a table apart.
  const char* what;
  // Usually an error, but a table may also hold a call that has to succeed, as two of the binding
  // suggestions below do.
  XrResult expected;
  // Deferred, so building the table calls nothing. The lambdas capture the test's locals by
  // reference and see the values these have when the call runs, so those locals must outlive the
  // table.
  std::function<XrResult()> call;
};

// Runs the calls in table order. A mismatch is recorded without stopping, so the later rows still
// run; whatever a call changes in the runtime stays for the rows after it.
void ExpectResults(const std::vector<WrongCall>& calls) {
  for (const WrongCall& c : calls) EXPECT_EQ(c.call(), c.expected) << c.what;
}

// A temporary path of this test process: test runs of other checkouts may
// share the folder at the same time.
std::filesystem::path TempPath(const std::string& name) {
  // The process id goes after the whole name, extension included: "xr-layer-messages.txt" in
  // process 4321 becomes "xr-layer-messages.txt-4321".
  return std::filesystem::path(testing::TempDir()) / (name + "-" + std::to_string(platform::os::ProcessId()));
}

// --- lifecycle ----------------------------------------------------------------

struct LifecycleCase {
  // Becomes the last part of the generated test name, where gtest takes only letters, digits and
  // underscores.
  const char* name;
  const char* exitAfter;   // the runtime's user quits after this many frames
  int requestExitAtFrame;  // or the application asks to leave (0: never)
  // Frames completed by the time the application sees the STOPPING state.
  int expectedFrames;
};

// Carries no state of its own; it exists so that one test body can run once per LifecycleCase.
class Lifecycle : public testing::TestWithParam<LifecycleCase> {};

// Drives a session from creation to its end and collects the state changes in one list. The two
// cases differ in who ends the session, the runtime or the application, but both must give the
// same list of states, only after a different number of frames.
TEST_P(Lifecycle, GoesUpToFocusedAndDownThroughStoppingToExiting) {
  const LifecycleCase& c = GetParam();
  xrtest::UseRuntime({{"VELL_HMD_EXIT_AFTER", c.exitAfter}});
  XrTestClient client;
  client.Start();
  std::vector<XrSessionState> states = client.PollStates();
  EXPECT_EQ(Names(states), "IDLE READY");
  ASSERT_EQ(client.BeginSession(), XR_SUCCESS);
  // The session is running now, so a second begin has its own error, which differs from the one
  // given after the session has ended.
  EXPECT_EQ(client.BeginSession(), XR_ERROR_SESSION_RUNNING);

  int frames = 0;
  std::vector<bool> shouldRender;
  // The limit of 100 keeps the test from hanging if STOPPING never comes; the frame count then
  // fails the check below the loop.
  while (client.LastState() != XR_SESSION_STATE_STOPPING && frames < 100) {
    XrFrameState frame{XR_TYPE_FRAME_STATE};
    ASSERT_EQ(client.Frame(nullptr, nullptr, &frame), XR_SUCCESS);
    shouldRender.push_back(frame.shouldRender == XR_TRUE);
    ++frames;
    // The counter has already been raised, so it is at least 1 here and a case with 0 never asks
    // to leave.
    if (frames == c.requestExitAtFrame) {
      // The poll right after the request must already deliver STOPPING: with a request at frame 3
      // the loop ends with frames still at 3, which is what the case expects.
      ASSERT_EQ(xrRequestExitSession(client.session), XR_SUCCESS);
    }
    for (XrSessionState s : client.PollStates()) states.push_back(s);
  }
  EXPECT_EQ(frames, c.expectedFrames);
  // The first frame comes before the session is visible; later ones are shown.
  ASSERT_GE(shouldRender.size(), 2u);
  EXPECT_FALSE(shouldRender[0]);
  EXPECT_TRUE(shouldRender[1]);
  // The session has been told to stop but still counts as running until xrEndSession. The begin is
  // therefore refused for having no xrWaitFrame before it, and not for a session that is not
  // running.
  EXPECT_EQ(xrBeginFrame(client.session, nullptr), XR_ERROR_CALL_ORDER_INVALID);
  ASSERT_EQ(xrEndSession(client.session), XR_SUCCESS);
  for (XrSessionState s : client.PollStates()) states.push_back(s);
  // The way down passes VISIBLE and SYNCHRONIZED before STOPPING. The loop ended at STOPPING, so
  // IDLE and EXITING can only come from the poll after xrEndSession.
  EXPECT_EQ(Names(states), "IDLE READY SYNCHRONIZED VISIBLE FOCUSED VISIBLE SYNCHRONIZED STOPPING IDLE EXITING");
  // READY is not coming back after EXITING, so begin answers "not ready", while a second end
  // answers "not running".
  EXPECT_EQ(client.BeginSession(), XR_ERROR_SESSION_NOT_READY);
  EXPECT_EQ(xrEndSession(client.session), XR_ERROR_SESSION_NOT_RUNNING);
}

// In the second case the runtime's own limit of 1000 frames lies beyond the loop's limit of 100,
// so the application's request at frame 3 is what ends the session.
INSTANTIATE_TEST_SUITE_P(Exits, Lifecycle,
                         testing::Values(LifecycleCase{"RuntimeEndsAfterFiveFrames", "5", 0, 5},
                                         LifecycleCase{"ApplicationRequestsExit", "1000", 3, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- wrong calls ----------------------------------------------------------------

TEST(WrongCalls, InstanceLevelNamesPathsAndStructureTypes) {
  // These calls need an instance and a system but no session, so the client stops after
  // CreateInstance.
  xrtest::UseRuntime();
  XrTestClient client;
  ASSERT_EQ(client.CreateInstance(), XR_SUCCESS);
  XrInstance instance = client.instance;
  XrPath path = XR_NULL_PATH;
  char buffer[XR_MAX_PATH_LENGTH];
  uint32_t count = 0;
  // Creates a set from two names and returns just the result. The handle is dropped, so a set that
  // was created stays in the instance, and its names stay taken.
  auto createSet = [&](const char* name, const char* localized) {
    XrActionSetCreateInfo info{XR_TYPE_ACTION_SET_CREATE_INFO};
    std::snprintf(info.actionSetName, sizeof info.actionSetName, "%s", name);
    std::snprintf(info.localizedActionSetName, sizeof info.localizedActionSetName, "%s", localized);
    XrActionSet made = XR_NULL_HANDLE;
    return xrCreateActionSet(instance, &info, &made);
  };
  // The two duplicate-name rows depend on this set: one repeats "gameplay" with a new localized
  // name, the other repeats "Gameplay" with a new plain name.
  ASSERT_EQ(createSet("gameplay", "Gameplay"), XR_SUCCESS);
  // An XrSystemGetInfo tagged as another structure. The runtime has to check the tag, since it
  // receives nothing but a pointer.
  XrSystemGetInfo wrongType{XR_TYPE_SESSION_BEGIN_INFO};
  XrSystemGetInfo handheld{XR_TYPE_SYSTEM_GET_INFO};
  handheld.formFactor = XR_FORM_FACTOR_HANDHELD_DISPLAY;
  XrSystemGetInfo noFormFactor{XR_TYPE_SYSTEM_GET_INFO};
  // This value belongs to no form factor. The table expects the same answer for it as for the
  // handheld one, not a validation failure.
  noFormFactor.formFactor = XrFormFactor(0x7fff);
  XrSystemId system = 0;
  XrSystemProperties properties{XR_TYPE_SYSTEM_PROPERTIES};
  const XrViewConfigurationType stereo = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  const XrViewConfigurationType mono = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_MONO;
  XrViewConfigurationProperties configuration{XR_TYPE_VIEW_CONFIGURATION_PROPERTIES};
  XrViewConfigurationView eyes[2] = {{XR_TYPE_VIEW_CONFIGURATION_VIEW}, {XR_TYPE_VIEW_CONFIGURATION_VIEW}};
  XrEnvironmentBlendMode blend;
  // Room for one element, matching the capacity of 1 that is passed with it.
  XrViewConfigurationType configurations[1];
  XrGraphicsRequirementsVulkan2KHR requirements{XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN2_KHR};
  // The loader exports the core functions only, so a function of an extension has to be looked up
  // by name through the instance.
  auto requirementsOf = client.Function<PFN_xrGetVulkanGraphicsRequirements2KHR>("xrGetVulkanGraphicsRequirements2KHR");
  // Registered beforehand so that the row with the short buffer fails for its size alone: the text
  // has 15 characters and needs 16 with the terminator, but the row offers 4.
  XrPath known = Path(instance, "/user/hand/left");
  PFN_xrVoidFunction function = nullptr;
  // A made-up handle that no xrCreateInstance returned.
  const XrInstance stranger = reinterpret_cast<XrInstance>(uintptr_t{424242});
  // Each row has one thing wrong and is otherwise complete. The ids 99 and client.system + 7 stand
  // for systems the runtime never gave out, and 987654 for a path it never gave out.
  ExpectResults({
      {"path without leading slash", XR_ERROR_PATH_FORMAT_INVALID,
       [&] { return xrStringToPath(instance, "user/head", &path); }},
      {"path with empty component", XR_ERROR_PATH_FORMAT_INVALID,
       [&] { return xrStringToPath(instance, "/user//head", &path); }},
      {"path with trailing slash", XR_ERROR_PATH_FORMAT_INVALID,
       [&] { return xrStringToPath(instance, "/user/head/", &path); }},
      {"path with upper case", XR_ERROR_PATH_FORMAT_INVALID,
       [&] { return xrStringToPath(instance, "/user/Head", &path); }},
      {"path with a dot component", XR_ERROR_PATH_FORMAT_INVALID,
       [&] { return xrStringToPath(instance, "/user/../head", &path); }},
      {"path never given out", XR_ERROR_PATH_INVALID,
       [&] { return xrPathToString(instance, 987654, sizeof buffer, &count, buffer); }},
      {"action set name with a space", XR_ERROR_PATH_FORMAT_INVALID,
       [&] { return createSet("game play", "Game play"); }},
      {"empty action set name", XR_ERROR_NAME_INVALID, [&] { return createSet("", "Nameless"); }},
      {"empty localized name", XR_ERROR_LOCALIZED_NAME_INVALID, [&] { return createSet("menus", ""); }},
      {"duplicate action set name", XR_ERROR_NAME_DUPLICATED, [&] { return createSet("gameplay", "Other"); }},
      {"duplicate localized name", XR_ERROR_LOCALIZED_NAME_DUPLICATED, [&] { return createSet("other", "Gameplay"); }},
      {"system info of the wrong type", XR_ERROR_VALIDATION_FAILURE,
       [&] { return xrGetSystem(instance, &wrongType, &system); }},
      {"handheld form factor", XR_ERROR_FORM_FACTOR_UNSUPPORTED,
       [&] { return xrGetSystem(instance, &handheld, &system); }},
      {"system id never given out", XR_ERROR_SYSTEM_INVALID,
       [&] { return xrGetSystemProperties(instance, client.system + 7, &properties); }},
      {"form factor that is no enum value", XR_ERROR_FORM_FACTOR_UNSUPPORTED,
       [&] { return xrGetSystem(instance, &noFormFactor, &system); }},
      {"view configurations of no system", XR_ERROR_SYSTEM_INVALID,
       [&] { return xrEnumerateViewConfigurations(instance, 99, 1, &count, configurations); }},
      {"mono view configuration", XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED,
       [&] { return xrGetViewConfigurationProperties(instance, client.system, mono, &configuration); }},
      {"views of the mono configuration", XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED,
       [&] { return xrEnumerateViewConfigurationViews(instance, client.system, mono, 2, &count, eyes); }},
      {"one view for two eyes", XR_ERROR_SIZE_INSUFFICIENT,
       [&] { return xrEnumerateViewConfigurationViews(instance, client.system, stereo, 1, &count, eyes); }},
      {"blend modes of the mono configuration", XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED,
       [&] { return xrEnumerateEnvironmentBlendModes(instance, client.system, mono, 1, &count, &blend); }},
      {"graphics requirements of no system", XR_ERROR_SYSTEM_INVALID,
       [&] { return requirementsOf(instance, 99, &requirements); }},
      {"path string longer than its buffer", XR_ERROR_SIZE_INSUFFICIENT,
       [&] { return xrPathToString(instance, known, 4, &count, buffer); }},
      {"function of no instance", XR_ERROR_HANDLE_INVALID,
       [&] { return xrGetInstanceProcAddr(stranger, "xrPollEvent", &function); }},
  });
  // A path round trip, so the errors above are not all the table can say.
  ASSERT_EQ(xrStringToPath(instance, "/user/hand/left", &path), XR_SUCCESS);
  // The buffer has XR_MAX_PATH_LENGTH bytes, the longest a path can be with its terminator, so its
  // size cannot be the reason for a failure.
  ASSERT_EQ(xrPathToString(instance, path, sizeof buffer, &count, buffer), XR_SUCCESS);
  EXPECT_STREQ(buffer, "/user/hand/left");
  // The same text must give the same path value again, which is what lets an application compare
  // paths as plain numbers.
  EXPECT_EQ(Path(instance, "/user/hand/left"), path);
}

// Checks that codes turn into text both for values OpenXR names and for values it does not. The
// second kind matters when a program logs a code newer than the headers it was built with.
TEST(Names, ResultsAndStructureTypesByNameOrNumber) {
  xrtest::UseRuntime();
  XrTestClient client;
  ASSERT_EQ(client.CreateInstance(), XR_SUCCESS);
  char result[XR_MAX_RESULT_STRING_SIZE];
  // For an unnamed code the sign chooses the wording: -999 is a failure and 999 a success, in line
  // with OpenXR, where errors are negative. The number itself is kept in the text.
  const std::pair<XrResult, const char*> results[] = {
      {XR_SUCCESS, "XR_SUCCESS"},
      {XR_ERROR_PATH_FORMAT_INVALID, "XR_ERROR_PATH_FORMAT_INVALID"},
      {XrResult(-999), "XR_UNKNOWN_FAILURE_-999"},
      {XrResult(999), "XR_UNKNOWN_SUCCESS_999"},
  };
  // xrResultToString takes no capacity, so the array must have exactly the length the API fixes
  // for it.
  for (const auto& [value, name] : results) {
    ASSERT_EQ(xrResultToString(client.instance, value, result), XR_SUCCESS) << name;
    EXPECT_STREQ(result, name);
  }
  char type[XR_MAX_STRUCTURE_NAME_SIZE];
  // Structure types have no good or bad side, so an unnamed one gets a single wording with its
  // number.
  const std::pair<XrStructureType, const char*> types[] = {
      {XR_TYPE_SESSION_CREATE_INFO, "XR_TYPE_SESSION_CREATE_INFO"},
      {XrStructureType(999999), "XR_UNKNOWN_STRUCTURE_TYPE_999999"},
  };
  for (const auto& [value, name] : types) {
    ASSERT_EQ(xrStructureTypeToString(client.instance, value, type), XR_SUCCESS) << name;
    EXPECT_STREQ(type, name);
  }
}

// Goes from refused creation to the limit of one instance and then to an instance without
// extensions. Only one instance may exist at a time, so each part has to leave none behind for the
// next.
TEST(WrongCalls, InstanceCreationNamesAndVersions) {
  xrtest::UseRuntime();
  struct Case {
    const char* what;
    const char* extension;  // or none
    XrVersion version;
    const char* application;
    XrResult expected;
  };
  const Case cases[] = {
      {"unknown extension", "XR_KHR_no_such_extension", XR_MAKE_VERSION(1, 0, 0), "test",
       XR_ERROR_EXTENSION_NOT_PRESENT},
      {"API 2.0", nullptr, XR_MAKE_VERSION(2, 0, 0), "test", XR_ERROR_API_VERSION_UNSUPPORTED},
      {"empty application name", nullptr, XR_MAKE_VERSION(1, 0, 0), "", XR_ERROR_NAME_INVALID},
  };
  for (const Case& c : cases) {
    XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
    std::snprintf(info.applicationInfo.applicationName, sizeof info.applicationInfo.applicationName, "%s",
                  c.application);
    info.applicationInfo.apiVersion = c.version;
    // The address of the single pointer serves as an array of one name. Without an extension the
    // count is 0 and the null pointer in it is not read.
    info.enabledExtensionCount = c.extension ? 1 : 0;
    info.enabledExtensionNames = &c.extension;
    XrInstance instance = XR_NULL_HANDLE;
    EXPECT_EQ(xrCreateInstance(&info, &instance), c.expected) << c.what;
    // Reached with a handle only if a wrong create info was accepted. Without the destroy, the
    // cases after it would fail on the instance limit and hide which one was at fault.
    if (instance) xrDestroyInstance(instance);
  }
  {
    // The headset takes one instance at a time.
    XrTestClient first, second;
    // Both clients live in this inner block. The creation after it succeeds only because the first
    // client's instance is gone by then.
    ASSERT_EQ(first.CreateInstance(), XR_SUCCESS);
    EXPECT_EQ(second.CreateInstance(), XR_ERROR_LIMIT_REACHED);
  }
  // Without the Vulkan extension enabled its functions do not exist.
  XrInstanceCreateInfo plain{XR_TYPE_INSTANCE_CREATE_INFO};
  std::strcpy(plain.applicationInfo.applicationName, "test");
  plain.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
  XrInstance instance = XR_NULL_HANDLE;
  // The create info names no extension at all, unlike the one the test client uses.
  ASSERT_EQ(xrCreateInstance(&plain, &instance), XR_SUCCESS);
  PFN_xrVoidFunction function = nullptr;
  // A function of an extension that is not enabled gets the same answer as a name that does not
  // exist, which the next line checks.
  EXPECT_EQ(xrGetInstanceProcAddr(instance, "xrCreateVulkanInstanceKHR", &function), XR_ERROR_FUNCTION_UNSUPPORTED);
  EXPECT_EQ(xrGetInstanceProcAddr(instance, "xrNoSuchFunction", &function), XR_ERROR_FUNCTION_UNSUPPORTED);
  XrInstanceProperties properties{XR_TYPE_INSTANCE_PROPERTIES};
  ASSERT_EQ(xrGetInstanceProperties(instance, &properties), XR_SUCCESS);
  // Also shows that the loader picked up this runtime and not another one installed on the
  // machine.
  EXPECT_STREQ(properties.runtimeName, "Vell simulated headset");
  xrDestroyInstance(instance);
}

// OpenXR makes an application ask for the graphics requirements before it creates a session, even
// when it could guess them.
TEST(WrongCalls, SessionCreationNeedsTheGraphicsRequirementsCall) {
  xrtest::UseRuntime();
  XrTestClient client;
  ASSERT_EQ(client.CreateInstance(), XR_SUCCESS);
  // Vulkan itself is set up successfully, so the skipped query is the one thing missing when the
  // session is created.
  ASSERT_EQ(client.CreateVulkan(/*queryRequirements=*/false), XR_SUCCESS);
  EXPECT_EQ(client.CreateSession(), XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING);
  // The system is right but no graphics binding is chained to the info. The requirements have
  // still not been asked for, so this answer also shows that a missing binding is reported ahead
  // of the missing query.
  XrSessionCreateInfo noBinding{XR_TYPE_SESSION_CREATE_INFO};
  noBinding.systemId = client.system;
  XrSession session = XR_NULL_HANDLE;
  EXPECT_EQ(xrCreateSession(client.instance, &noBinding, &session), XR_ERROR_GRAPHICS_DEVICE_INVALID);
}

// Other tests read client.system right after CreateInstance, so that helper looks up the system
// too, and this is the answer to the lookup. "Unavailable" means a supported headset that is not
// there now, while the handheld display above is "unsupported".
TEST(WrongCalls, NoHeadsetIsAFormFactorUnavailable) {
  xrtest::UseRuntime({{"VELL_HMD", "absent"}});
  XrTestClient client;
  EXPECT_EQ(client.CreateInstance(), XR_ERROR_FORM_FACTOR_UNAVAILABLE);
}

// Walks one session through its stages and tries at each the calls that do not belong there:
// before xrBeginSession, with swapchain images acquired, running without a waited frame, and
// inside a begun frame. The tables rely on that order; moving one past the next setup call changes
// the right answers.
TEST(WrongCalls, SessionFrameAndSwapchainOrder) {
  xrtest::UseRuntime();
  XrTestClient client;
  client.Start();
  XrSession session = client.session;
  XrFrameState frame{XR_TYPE_FRAME_STATE};
  // An XrFrameState tagged as a view state, for the row that hands xrWaitFrame the wrong
  // structure.
  XrFrameState wrongFrame{XR_TYPE_VIEW_STATE};
  XrFrameEndInfo end{XR_TYPE_FRAME_END_INFO};
  // Any time but 0 will do until a frame has been waited for, since 0 has an error of its own. The
  // predicted display time replaces it once there is one.
  end.displayTime = 1;
  end.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
  // The first chain gets an image released before any layer uses it. The spare one never does,
  // which is what the row "swapchain never released" needs.
  XrTestClient::Chain chain, spare;
  ASSERT_EQ(client.CreateChain(VK_FORMAT_R8G8B8A8_SRGB, 32, 24, &chain), XR_SUCCESS);
  ASSERT_EQ(client.CreateChain(VK_FORMAT_R8G8B8A8_SRGB, 32, 24, &spare), XR_SUCCESS);
  XrSwapchainImageWaitInfo wait{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
  // Without a time limit the wait cannot end with a timeout result, so a refusal must be about the
  // order of calls.
  wait.timeout = XR_INFINITE_DURATION;
  XrSwapchain swapchain = chain.handle;
  XrTestClient::Chain unused;
  uint32_t index = 0;
  uint32_t count = 0;
  XrReferenceSpaceType spaceTypes[1];
  int64_t formats[1];
  XrSwapchainImageVulkan2KHR images[1] = {{XR_TYPE_SWAPCHAIN_IMAGE_VULKAN2_KHR}};
  XrExtent2Df bounds;
  XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
  // displayTime stays 0 in this structure, which is the mistake the row "views at time zero" is
  // about.
  XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
  locate.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  locate.space = client.local;
  // Copied once the space is set, and given a valid time below, so the mono configuration is its
  // only mistake.
  XrViewLocateInfo monoLocate = locate;
  monoLocate.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_MONO;
  monoLocate.displayTime = 1;
  XrViewState viewState{XR_TYPE_VIEW_STATE};
  XrView views2[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
  // Fills in a creation info that is valid for a small colour image, lets the caller spoil it and
  // returns the result. It calls xrCreateSwapchain directly because the rows change fields such as
  // the sample count and the face count, which CreateChain is not given here.
  auto chainOf = [&](std::function<void(XrSwapchainCreateInfo&)> spoil) {
    XrSwapchainCreateInfo info{XR_TYPE_SWAPCHAIN_CREATE_INFO};
    info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT;
    info.format = VK_FORMAT_R8G8B8A8_SRGB;
    info.sampleCount = info.faceCount = info.arraySize = info.mipCount = 1;
    // An image of 8 by 8 has four mip levels (8, 4, 2 and 1), so the row that asks for five is
    // just one over.
    info.width = info.height = 8;
    spoil(info);
    XrSwapchain made = XR_NULL_HANDLE;
    return xrCreateSwapchain(session, &info, &made);
  };
  XrSystemProperties properties{XR_TYPE_SYSTEM_PROPERTIES};
  ASSERT_EQ(xrGetSystemProperties(client.instance, client.system, &properties), XR_SUCCESS);
  // Read from the runtime, so the row with largest + 1 stays just outside the limit on any device.
  const uint32_t largest = properties.graphicsProperties.maxSwapchainImageWidth;
  // The session exists but has not begun, which is what the frame, end and exit rows count on. No
  // swapchain image has been acquired either, so waiting and releasing are both too early.
  ExpectResults({
      {"second session of the instance", XR_ERROR_LIMIT_REACHED, [&] { return client.CreateSession(); }},
      {"session of no system", XR_ERROR_SYSTEM_INVALID,
       [&] {
         // There is already a session and the info has no graphics binding, yet the unknown system
         // is what must be reported: the system id is checked ahead of both.
         XrSessionCreateInfo info{XR_TYPE_SESSION_CREATE_INFO};
         info.systemId = 99;
         XrSession s;
         return xrCreateSession(client.instance, &info, &s);
       }},
      {"reference space types into one", XR_ERROR_SIZE_INSUFFICIENT,
       [&] { return xrEnumerateReferenceSpaces(session, 1, &count, spaceTypes); }},
      {"bounds of a reference space without its extension", XR_ERROR_REFERENCE_SPACE_UNSUPPORTED,
       [&] { return xrGetReferenceSpaceBoundsRect(session, XR_REFERENCE_SPACE_TYPE_UNBOUNDED_MSFT, &bounds); }},
      {"space located at time zero", XR_ERROR_TIME_INVALID,
       [&] { return xrLocateSpace(client.local, client.local, 0, &location); }},
      {"views at time zero", XR_ERROR_TIME_INVALID,
       [&] { return xrLocateViews(session, &locate, &viewState, 2, &count, views2); }},
      {"views of the mono configuration", XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED,
       [&] { return xrLocateViews(session, &monoLocate, &viewState, 2, &count, views2); }},
      {"swapchain formats into one", XR_ERROR_SIZE_INSUFFICIENT,
       [&] { return xrEnumerateSwapchainFormats(session, 1, &count, formats); }},
      {"swapchain images into one", XR_ERROR_SIZE_INSUFFICIENT,
       [&] {
         // The call takes an array of base headers so that it can serve any graphics API; the real
         // element type is recognised by the type field set in the array. The room for one image
         // is too small for the three in the chain.
         return xrEnumerateSwapchainImages(swapchain, 1, &count, reinterpret_cast<XrSwapchainImageBaseHeader*>(images));
       }},
      {"four samples", XR_ERROR_FEATURE_UNSUPPORTED, [&] { return chainOf([](auto& i) { i.sampleCount = 4; }); }},
      {"a cube map", XR_ERROR_FEATURE_UNSUPPORTED, [&] { return chainOf([](auto& i) { i.faceCount = 6; }); }},
      {"protected content", XR_ERROR_FEATURE_UNSUPPORTED,
       [&] { return chainOf([](auto& i) { i.createFlags = XR_SWAPCHAIN_CREATE_PROTECTED_CONTENT_BIT; }); }},
      {"a depth attachment", XR_ERROR_FEATURE_UNSUPPORTED,
       [&] { return chainOf([](auto& i) { i.usageFlags = XR_SWAPCHAIN_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT; }); }},
      {"wider than the largest swapchain", XR_ERROR_VALIDATION_FAILURE,
       [&] { return chainOf([&](auto& i) { i.width = largest + 1; }); }},
      {"more mip levels than the image has", XR_ERROR_VALIDATION_FAILURE,
       [&] { return chainOf([](auto& i) { i.mipCount = 5; }); }},
      {"wait frame before begin session", XR_ERROR_SESSION_NOT_RUNNING,
       [&] { return xrWaitFrame(session, nullptr, &frame); }},
      {"begin frame before begin session", XR_ERROR_SESSION_NOT_RUNNING,
       [&] { return xrBeginFrame(session, nullptr); }},
      {"end session never begun", XR_ERROR_SESSION_NOT_RUNNING, [&] { return xrEndSession(session); }},
      {"exit request before begin", XR_ERROR_SESSION_NOT_RUNNING, [&] { return xrRequestExitSession(session); }},
      {"swapchain wait before acquire", XR_ERROR_CALL_ORDER_INVALID,
       [&] { return xrWaitSwapchainImage(swapchain, &wait); }},
      {"swapchain release before acquire", XR_ERROR_CALL_ORDER_INVALID,
       [&] { return xrReleaseSwapchainImage(swapchain, nullptr); }},
      {"depth format drawn as colour", XR_ERROR_FEATURE_UNSUPPORTED,
       [&] { return client.CreateChain(VK_FORMAT_D32_SFLOAT, 8, 8, &unused); }},
      {"colour format as depth", XR_ERROR_FEATURE_UNSUPPORTED,
       [&] {
         // The opposite of the row above: a colour format asked for with depth usage. Format and
         // usage have to agree in both directions.
         return client.CreateChain(VK_FORMAT_R8G8B8A8_SRGB, 8, 8, &unused,
                                   XR_SWAPCHAIN_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT);
       }},
      {"16-bit float format", XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED,
       [&] { return client.CreateChain(VK_FORMAT_R16G16B16A16_SFLOAT, 8, 8, &unused); }},
  });
  // Acquire all three images, then one more; release needs its wait first.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(xrAcquireSwapchainImage(swapchain, nullptr, &index), XR_SUCCESS);
  // The three images are all held by the application now, so there is none left to acquire.
  EXPECT_EQ(xrAcquireSwapchainImage(swapchain, nullptr, &index), XR_ERROR_CALL_ORDER_INVALID);
  // An acquired image may still be in use by the runtime until it has been waited for, so the
  // release is refused.
  EXPECT_EQ(xrReleaseSwapchainImage(swapchain, nullptr), XR_ERROR_CALL_ORDER_INVALID);
  ASSERT_EQ(xrWaitSwapchainImage(swapchain, &wait), XR_SUCCESS);
  // One image can be in the waited state at a time. The next wait has to come after the release
  // below, even though two more images are acquired.
  EXPECT_EQ(xrWaitSwapchainImage(swapchain, &wait), XR_ERROR_CALL_ORDER_INVALID);
  // From here on the chain has a released image, which a swapchain needs before a layer may refer
  // to it.
  ASSERT_EQ(xrReleaseSwapchainImage(swapchain, nullptr), XR_SUCCESS);

  XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO};
  // The refused begin must leave the session as it was, since the same structure with the stereo
  // configuration has to succeed right after.
  begin.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_MONO;
  EXPECT_EQ(xrBeginSession(session, &begin), XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED);
  begin.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  ASSERT_EQ(xrBeginSession(session, &begin), XR_SUCCESS);

  // Layers: projections of a swapchain that has a released image, inside it.
  XrCompositionLayerProjectionView views[2] = {{XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW},
                                               {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW}};
  // Sets up two views that are correct in each part, as the base that the rows below spoil.
  for (auto& v : views) {
    // A zeroed orientation is not a rotation. With w = 1 and the rest 0 it is the identity, of
    // unit length.
    v.pose.orientation.w = 1.0f;
    v.subImage.swapchain = swapchain;
    // Covers the whole 32 by 24 image, so moving the offset by a single pixel puts the right edge
    // at 33, outside it.
    v.subImage.imageRect = {{0, 0}, {32, 24}};
  }
  XrCompositionLayerProjection projection{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
  projection.space = client.local;
  projection.viewCount = 2;
  projection.views = views;
  // The array holds a pointer to the projection, so a change a row makes to projection or views
  // reaches xrEndFrame without rebuilding it.
  const XrCompositionLayerBaseHeader* layers[] = {reinterpret_cast<XrCompositionLayerBaseHeader*>(&projection)};
  // Submits the projection with one thing spoiled and then puts the views and the layer back, so
  // the rows do not add up. It copies `end` when it is called and not when it is defined, so it
  // picks up the predicted display time assigned further down.
  auto endWith = [&](std::function<void()> spoil) {
    XrCompositionLayerProjectionView saved[2] = {views[0], views[1]};
    XrCompositionLayerProjection savedLayer = projection;
    XrFrameEndInfo info = end;
    info.layerCount = 1;
    info.layers = layers;
    spoil();
    XrResult r = xrEndFrame(session, &info);
    views[0] = saved[0];
    views[1] = saved[1];
    projection = savedLayer;
    return r;
  };
  // These two are copies of a frame end without layers, each with a single field changed, so
  // nothing about layers can be the cause of the refusal.
  XrFrameEndInfo additive = end;
  additive.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_ADDITIVE;
  XrFrameEndInfo noTime = end;
  noTime.displayTime = 0;
  // The session runs, but no frame has been waited for. The refused xrWaitFrame must not count as
  // a wait either: another one before a begin would block, and the real wait below would hang.
  ExpectResults({
      {"begin frame before wait frame", XR_ERROR_CALL_ORDER_INVALID, [&] { return xrBeginFrame(session, nullptr); }},
      {"end frame before begin frame", XR_ERROR_CALL_ORDER_INVALID, [&] { return xrEndFrame(session, &end); }},
      {"end session while running", XR_ERROR_SESSION_NOT_STOPPING, [&] { return xrEndSession(session); }},
      {"frame state of the wrong type", XR_ERROR_VALIDATION_FAILURE,
       [&] { return xrWaitFrame(session, nullptr, &wrongFrame); }},
  });
  XrFrameEndInfo tooMany = end;
  // One more than the headset says it takes. The entries all point to the same valid projection,
  // so the number is the only thing wrong.
  tooMany.layerCount = properties.graphicsProperties.maxLayerCount + 1;
  std::vector<const XrCompositionLayerBaseHeader*> manyLayers(tooMany.layerCount, layers[0]);
  tooMany.layers = manyLayers.data();
  // One frame is waited for and begun, and the whole table after it tries to end that same frame.
  ASSERT_EQ(xrWaitFrame(session, nullptr, &frame), XR_SUCCESS);
  ASSERT_EQ(xrBeginFrame(session, nullptr), XR_SUCCESS);
  end.displayTime = frame.predictedDisplayTime;
  // A refused xrEndFrame must leave the frame begun. Otherwise the second row would already be
  // answered with a call-order error instead of its own.
  ExpectResults({
      {"additive blending", XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED,
       [&] { return xrEndFrame(session, &additive); }},
      {"zero display time", XR_ERROR_TIME_INVALID, [&] { return xrEndFrame(session, &noTime); }},
      {"more layers than the headset takes", XR_ERROR_LAYER_LIMIT_EXCEEDED,
       [&] { return xrEndFrame(session, &tooMany); }},
      {"one view", XR_ERROR_VALIDATION_FAILURE, [&] { return endWith([&] { projection.viewCount = 1; }); }},
      {"unknown layer type", XR_ERROR_LAYER_INVALID, [&] { return endWith([&] { projection.type = XR_TYPE_VIEW; }); }},
      {"view of the wrong type", XR_ERROR_VALIDATION_FAILURE,
       [&] { return endWith([&] { views[1].type = XR_TYPE_VIEW; }); }},
      {"swapchain never released", XR_ERROR_LAYER_INVALID,
       [&] { return endWith([&] { views[0].subImage.swapchain = spare.handle; }); }},
      {"rectangle outside the image", XR_ERROR_SWAPCHAIN_RECT_INVALID,
       [&] { return endWith([&] { views[1].subImage.imageRect.offset.x = 1; }); }},
      {"array layer outside the image", XR_ERROR_VALIDATION_FAILURE,
       [&] { return endWith([&] { views[0].subImage.imageArrayIndex = 1; }); }},
      {"pose that is not a turn", XR_ERROR_POSE_INVALID,
       [&] { return endWith([&] { views[0].pose.orientation.w = 2.0f; }); }},
      {"space of no session", XR_ERROR_HANDLE_INVALID,
       [&] { return endWith([&] { projection.space = reinterpret_cast<XrSpace>(uintptr_t{999999}); }); }},
  });
  // Nothing is spoiled this time. The success shows that the frame survived the refusals and that
  // endWith restored the views and the layer each time.
  EXPECT_EQ(endWith([] {}), XR_SUCCESS);
  // Waiting again, beginning twice: the frame begun and not ended is discarded.
  ASSERT_EQ(xrWaitFrame(session, nullptr, &frame), XR_SUCCESS);
  // Left without an end on purpose. The next wait may return because this frame has begun, and the
  // next begin then takes its place.
  ASSERT_EQ(xrBeginFrame(session, nullptr), XR_SUCCESS);
  ASSERT_EQ(xrWaitFrame(session, nullptr, &frame), XR_SUCCESS);
  // XR_FRAME_DISCARDED is a success code: the new frame has begun, and the application merely
  // learns that the former one was dropped.
  EXPECT_EQ(xrBeginFrame(session, nullptr), XR_FRAME_DISCARDED);
  // Refused calls must not have reached Vulkan with bad arguments. gtest evaluates the streamed
  // part only when the check fails, so front() is not called on an empty list; the same form is
  // used further down.
  EXPECT_TRUE(client.VulkanMessages().empty()) << client.VulkanMessages().front();
}

// Destroys objects and then uses their old handles. The variables keep their values after the
// destroy calls, so what is tested is that the runtime recognises a stale value, not a null one.
TEST(WrongCalls, DestroyedHandlesAreInvalid) {
  xrtest::UseRuntime();
  XrTestClient client;
  client.Start();
  XrReferenceSpaceCreateInfo info{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
  info.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
  // The structure starts zeroed and needs a unit quaternion to be accepted; the two spoiled copies
  // below start from this valid one.
  info.poseInReferenceSpace.orientation.w = 1.0f;
  XrSpace view = XR_NULL_HANDLE;
  ASSERT_EQ(xrCreateReferenceSpace(client.session, &info, &view), XR_SUCCESS);
  XrTestClient::Chain chain;
  ASSERT_EQ(client.CreateChain(VK_FORMAT_B8G8R8A8_UNORM, 16, 16, &chain), XR_SUCCESS);
  ASSERT_EQ(xrDestroySpace(view), XR_SUCCESS);
  ASSERT_EQ(xrDestroySwapchain(chain.handle), XR_SUCCESS);
  XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
  uint32_t index = 0;
  // Asks for a space type that belongs to an extension this instance did not enable.
  XrReferenceSpaceCreateInfo unbounded = info;
  unbounded.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_UNBOUNDED_MSFT;
  XrReferenceSpaceCreateInfo skewed = info;
  // The squares add up to 0.25 + 0.25 = 0.5 and not to 1, so this is not a rotation.
  skewed.poseInReferenceSpace.orientation = {0.5f, 0.0f, 0.0f, 0.5f};
  XrSpace made = XR_NULL_HANDLE;
  ExpectResults({
      {"destroyed space", XR_ERROR_HANDLE_INVALID, [&] { return xrLocateSpace(view, client.local, 1, &location); }},
      {"destroyed swapchain", XR_ERROR_HANDLE_INVALID,
       [&] { return xrAcquireSwapchainImage(chain.handle, nullptr, &index); }},
      {"space destroyed twice", XR_ERROR_HANDLE_INVALID, [&] { return xrDestroySpace(view); }},
      {"reference space without its extension", XR_ERROR_REFERENCE_SPACE_UNSUPPORTED,
       [&] { return xrCreateReferenceSpace(client.session, &unbounded, &made); }},
      {"space pose that is not a turn", XR_ERROR_POSE_INVALID,
       [&] { return xrCreateReferenceSpace(client.session, &skewed, &made); }},
  });
  // The session is destroyed directly, with its local space still in existence, and its handle
  // must be refused like those of the smaller objects.
  ASSERT_EQ(xrDestroySession(client.session), XR_SUCCESS);
  EXPECT_EQ(xrRequestExitSession(client.session), XR_ERROR_HANDLE_INVALID);
  // The handle is no longer valid, so the client must not be left holding it when it goes away.
  client.session = XR_NULL_HANDLE;
}

// Checks the action calls on both sides of xrAttachSessionActionSets: first what may not be done
// before it, then what may no longer be done after it. The session is created but never begun,
// which the last check uses.
TEST(WrongCalls, ActionsBindingsAndStates) {
  xrtest::UseRuntime();
  XrTestClient client;
  client.Start();
  XrInstance instance = client.instance;
  XrActionSetCreateInfo setInfo{XR_TYPE_ACTION_SET_CREATE_INFO};
  std::strcpy(setInfo.actionSetName, "gameplay");
  std::strcpy(setInfo.localizedActionSetName, "Gameplay");
  // Just the first set is attached later. The second exists for the row that syncs a set the
  // session does not have.
  XrActionSet set = XR_NULL_HANDLE, unattached = XR_NULL_HANDLE;
  ASSERT_EQ(xrCreateActionSet(instance, &setInfo, &set), XR_SUCCESS);
  // The same info is used again with other names, because both names of a set must be unique
  // within the instance.
  std::strcpy(setInfo.actionSetName, "menus");
  std::strcpy(setInfo.localizedActionSetName, "Menus");
  ASSERT_EQ(xrCreateActionSet(instance, &setInfo, &unattached), XR_SUCCESS);
  XrPath hands[2] = {Path(instance, "/user/hand/left"), Path(instance, "/user/hand/right")};
  // Creates an action whose localized name equals its plain name. An empty list of subaction paths
  // gives a count of 0, which is allowed. The result is returned and not checked, so this serves
  // both the setup and the rows that have to fail.
  auto makeAction = [&](XrActionSet owner, const char* name, XrActionType type, std::vector<XrPath> subactions,
                        XrAction* out) {
    XrActionCreateInfo info{XR_TYPE_ACTION_CREATE_INFO};
    std::snprintf(info.actionName, sizeof info.actionName, "%s", name);
    std::snprintf(info.localizedActionName, sizeof info.localizedActionName, "%s", name);
    info.actionType = type;
    info.countSubactionPaths = uint32_t(subactions.size());
    info.subactionPaths = subactions.data();
    return xrCreateAction(owner, &info, out);
  };
  // `spare` takes the handle in the rows where creation should fail, so that the two real actions
  // are not overwritten.
  XrAction select = XR_NULL_HANDLE, pose = XR_NULL_HANDLE, spare = XR_NULL_HANDLE;
  // Both hands are named as subaction paths, so a valid path such as /user/head can later be used
  // as one the action lacks.
  ASSERT_EQ(makeAction(set, "select", XR_ACTION_TYPE_BOOLEAN_INPUT, {hands[0], hands[1]}, &select), XR_SUCCESS);
  ASSERT_EQ(makeAction(set, "hand_pose", XR_ACTION_TYPE_POSE_INPUT, {hands[0], hands[1]}, &pose), XR_SUCCESS);
  // Suggests a single binding for a profile. Profile and binding are turned into paths through
  // Path, so a refusal concerns what the profile offers and not the spelling.
  auto suggest = [&](const char* profile, XrAction action, const char* binding) {
    XrActionSuggestedBinding b{action, Path(instance, binding)};
    XrInteractionProfileSuggestedBinding info{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
    info.interactionProfile = Path(instance, profile);
    info.countSuggestedBindings = 1;
    info.suggestedBindings = &b;
    return xrSuggestInteractionProfileBindings(instance, &info);
  };
  const char* simple = "/interaction_profiles/khr/simple_controller";
  const char* touch = "/interaction_profiles/oculus/touch_controller";
  XrActionStateBoolean boolean{XR_TYPE_ACTION_STATE_BOOLEAN};
  XrActionStateFloat floating{XR_TYPE_ACTION_STATE_FLOAT};
  XrActionStateGetInfo get{XR_TYPE_ACTION_STATE_GET_INFO};
  get.action = select;
  XrSessionActionSetsAttachInfo attach{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO};
  attach.countActionSets = 1;
  attach.actionSets = &set;
  // A number that no xrStringToPath call returned. The runtime must tell it from a path that is
  // known but unsuitable, which has a different error.
  constexpr XrPath kNeverGiven = 987654;
  XrInteractionProfileState profileState{XR_TYPE_INTERACTION_PROFILE_STATE};
  XrInputSourceLocalizedNameGetInfo sourceName{XR_TYPE_INPUT_SOURCE_LOCALIZED_NAME_GET_INFO};
  // The left hand is a path the runtime knows, so before attaching the missing action set is the
  // reported reason.
  sourceName.sourcePath = hands[0];
  sourceName.whichComponents = XR_INPUT_SOURCE_LOCALIZED_NAME_USER_PATH_BIT;
  char nameBuffer[64];
  uint32_t count = 0;
  XrBoundSourcesForActionEnumerateInfo sources{XR_TYPE_BOUND_SOURCES_FOR_ACTION_ENUMERATE_INFO};
  sources.action = select;
  XrPath bound[1];
  // Builds an action space with x, y and z at 0, so w alone decides about the pose: 1 is the
  // identity, while 3 is not of unit length.
  auto actionSpace = [&](XrAction action, XrPath subactionPath, float w) {
    XrActionSpaceCreateInfo info{XR_TYPE_ACTION_SPACE_CREATE_INFO};
    info.action = action;
    info.subactionPath = subactionPath;
    info.poseInActionSpace.orientation.w = w;
    XrSpace made = XR_NULL_HANDLE;
    return xrCreateActionSpace(client.session, &info, &made);
  };
  XrHapticActionInfo haptic{XR_TYPE_HAPTIC_ACTION_INFO};
  // A boolean input, not a vibration output. Before attaching, the missing attachment is reported;
  // the type mismatch comes to light in the second table, when the set is attached.
  haptic.action = select;
  // Runs while no set is attached. Several rows create an action called "grab" and each must get
  // the error for its path, so a refused creation must not use up the name.
  ExpectResults({
      {"binding path never given out", XR_ERROR_PATH_INVALID,
       [&] {
         // Written out here because `suggest` makes its paths from text and could not produce one
         // that was never given out.
         XrActionSuggestedBinding b{select, kNeverGiven};
         XrInteractionProfileSuggestedBinding info{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
         info.interactionProfile = Path(instance, simple);
         info.countSuggestedBindings = 1;
         info.suggestedBindings = &b;
         return xrSuggestInteractionProfileBindings(instance, &info);
       }},
      {"subaction path never given out", XR_ERROR_PATH_INVALID,
       [&] { return makeAction(set, "grab", XR_ACTION_TYPE_FLOAT_INPUT, {kNeverGiven}, &spare); }},
      {"profile of a path that is no user path", XR_ERROR_PATH_UNSUPPORTED,
       [&] { return xrGetCurrentInteractionProfile(client.session, Path(instance, "/user"), &profileState); }},
      {"profile of a path never given out", XR_ERROR_PATH_INVALID,
       [&] { return xrGetCurrentInteractionProfile(client.session, kNeverGiven, &profileState); }},
      {"profile before any set is attached", XR_ERROR_ACTIONSET_NOT_ATTACHED,
       [&] { return xrGetCurrentInteractionProfile(client.session, hands[0], &profileState); }},
      {"source name before any set is attached", XR_ERROR_ACTIONSET_NOT_ATTACHED,
       [&] {
         return xrGetInputSourceLocalizedName(client.session, &sourceName, sizeof nameBuffer, &count, nameBuffer);
       }},
      {"bound sources before the set is attached", XR_ERROR_ACTIONSET_NOT_ATTACHED,
       [&] { return xrEnumerateBoundSourcesForAction(client.session, &sources, 1, &count, bound); }},
      {"haptics before the set is attached", XR_ERROR_ACTIONSET_NOT_ATTACHED,
       [&] { return xrStopHapticFeedback(client.session, &haptic); }},
      {"action space of a boolean action", XR_ERROR_ACTION_TYPE_MISMATCH,
       [&] { return actionSpace(select, XR_NULL_PATH, 1.0f); }},
      {"action space of a path never given out", XR_ERROR_PATH_INVALID,
       [&] { return actionSpace(pose, kNeverGiven, 1.0f); }},
      {"action space of a path the action lacks", XR_ERROR_PATH_UNSUPPORTED,
       [&] { return actionSpace(pose, Path(instance, "/user/head"), 1.0f); }},
      {"action space pose that is not a turn", XR_ERROR_POSE_INVALID,
       [&] { return actionSpace(pose, hands[1], 3.0f); }},
      {"simple controller select", XR_SUCCESS,
       [&] { return suggest(simple, select, "/user/hand/left/input/select/click"); }},
      {"touch trigger without component", XR_SUCCESS,
       [&] { return suggest(touch, select, "/user/hand/right/input/trigger"); }},
      {"menu on the right touch controller", XR_ERROR_PATH_UNSUPPORTED,
       [&] { return suggest(touch, select, "/user/hand/right/input/menu/click"); }},
      {"input the profile lacks", XR_ERROR_PATH_UNSUPPORTED,
       [&] { return suggest(simple, select, "/user/hand/left/input/trigger/value"); }},
      {"unknown profile", XR_ERROR_PATH_UNSUPPORTED,
       [&] { return suggest("/interaction_profiles/acme/wand", select, "/user/hand/left/input/select/click"); }},
      {"subaction path that is no user path", XR_ERROR_PATH_UNSUPPORTED,
       [&] {
         // A well-formed path the runtime has given out, but one that lies below a hand and is not
         // a user path itself.
         return makeAction(set, "grab", XR_ACTION_TYPE_FLOAT_INPUT, {Path(instance, "/user/hand/left/input")}, &spare);
       }},
      {"subaction path given twice", XR_ERROR_PATH_UNSUPPORTED,
       [&] {
         // Both entries are valid on their own; repeating one is the mistake.
         return makeAction(set, "grab", XR_ACTION_TYPE_FLOAT_INPUT, {hands[0], hands[0]}, &spare);
       }},
      {"state before the set is attached", XR_ERROR_ACTIONSET_NOT_ATTACHED,
       [&] { return xrGetActionStateBoolean(client.session, &get, &boolean); }},
  });
  // Attaching is final: it closes the set to new actions and closes the instance to new binding
  // suggestions for it. The next table checks both.
  ASSERT_EQ(xrAttachSessionActionSets(client.session, &attach), XR_SUCCESS);
  // Starts with the set that was not attached. `sync` keeps a pointer to this variable, so the
  // assignment near the end of the test changes what is synced.
  XrActiveActionSet active{unattached, XR_NULL_PATH};
  XrActionsSyncInfo sync{XR_TYPE_ACTIONS_SYNC_INFO};
  sync.countActiveActionSets = 1;
  sync.activeActionSets = &active;
  XrActionStateGetInfo right = get;
  // A known user path, but not one of the two that "select" was created with.
  right.subactionPath = Path(instance, "/user/head");
  ExpectResults({
      {"attach twice", XR_ERROR_ACTIONSETS_ALREADY_ATTACHED,
       [&] { return xrAttachSessionActionSets(client.session, &attach); }},
      {"action added to an attached set", XR_ERROR_ACTIONSETS_ALREADY_ATTACHED,
       [&] { return makeAction(set, "late", XR_ACTION_TYPE_BOOLEAN_INPUT, {}, &spare); }},
      {"suggestion after attaching", XR_ERROR_ACTIONSETS_ALREADY_ATTACHED,
       [&] { return suggest(simple, select, "/user/hand/left/input/select/click"); }},
      {"state of the wrong type", XR_ERROR_ACTION_TYPE_MISMATCH,
       [&] { return xrGetActionStateFloat(client.session, &get, &floating); }},
      {"state for a path the action lacks", XR_ERROR_PATH_UNSUPPORTED,
       [&] { return xrGetActionStateBoolean(client.session, &right, &boolean); }},
      {"sync of a set never attached", XR_ERROR_ACTIONSET_NOT_ATTACHED,
       [&] { return xrSyncActions(client.session, &sync); }},
      {"state for a path never given out", XR_ERROR_PATH_INVALID,
       [&] {
         // Works on a copy, so that the good `get` can still be used after the table.
         XrActionStateGetInfo g = get;
         g.subactionPath = kNeverGiven;
         return xrGetActionStateBoolean(client.session, &g, &boolean);
       }},
      {"sync for a path that is no user path", XR_ERROR_PATH_UNSUPPORTED,
       [&] {
         // Names the attached set, which leaves the path as the only thing to refuse.
         XrActiveActionSet a{set, Path(instance, "/user")};
         XrActionsSyncInfo info = sync;
         info.activeActionSets = &a;
         return xrSyncActions(client.session, &info);
       }},
      {"source name of a path never given out", XR_ERROR_PATH_INVALID,
       [&] {
         XrInputSourceLocalizedNameGetInfo i = sourceName;
         i.sourcePath = kNeverGiven;
         return xrGetInputSourceLocalizedName(client.session, &i, sizeof nameBuffer, &count, nameBuffer);
       }},
      {"source name of a path bound to nothing", XR_ERROR_PATH_UNSUPPORTED,
       [&] {
         // The same call was refused earlier because nothing was attached. Now it gets as far as
         // the path and finds no input bound there, although a binding on the left hand was
         // suggested successfully.
         return xrGetInputSourceLocalizedName(client.session, &sourceName, sizeof nameBuffer, &count, nameBuffer);
       }},
      {"haptics on an input action", XR_ERROR_ACTION_TYPE_MISMATCH,
       [&] { return xrStopHapticFeedback(client.session, &haptic); }},
  });
  // Inputs are never active, whatever the application asks.
  boolean.currentState = XR_TRUE;
  // Both fields are set to true in advance, so the false values checked below must have been
  // written by the runtime and are not leftovers of an empty structure.
  boolean.isActive = XR_TRUE;
  ASSERT_EQ(xrGetActionStateBoolean(client.session, &get, &boolean), XR_SUCCESS);
  EXPECT_FALSE(boolean.isActive);
  EXPECT_FALSE(boolean.currentState);
  active.actionSet = set;
  // The set is attached now, so the call is in order. The session was never begun and has no
  // focus, which OpenXR reports with a success code, not an error.
  EXPECT_EQ(xrSyncActions(client.session, &sync), XR_SESSION_NOT_FOCUSED);
}

// Path strings as OpenXR 1.0 spells them out: lower-case letters, digits,
// '-', '_', '.' and '/'; a leading slash; no empty path name and none of
// periods only; shorter than XR_MAX_PATH_LENGTH with the terminator.
TEST(Paths, WellFormedStringsBecomePathsAndOthersAreRefused) {
  // Paths belong to the instance, so this needs neither a session nor Vulkan.
  xrtest::UseRuntime();
  XrTestClient client;
  ASSERT_EQ(client.CreateInstance(), XR_SUCCESS);
  // The slash and XR_MAX_PATH_LENGTH - 2 letters make XR_MAX_PATH_LENGTH - 1 characters, and the
  // terminator fills the last place. One letter more is the shortest text that no longer fits.
  const std::string longest = "/" + std::string(XR_MAX_PATH_LENGTH - 2, 'a');
  const std::string tooLong = longest + "a";
  const struct {
    std::string text;
    bool wellFormed;
  } cases[] = {
      {"/.f", true},       {"/..f", true},    {"/f.", true},
      {"/a.b/c..d", true}, {"/-_/0", true},   {"/user/hand/left", true},
      {longest, true},     {"", false},       {"user/head", false},
      {"/", false},        {"//", false},     {"/a//b", false},
      {"/a/", false},      {"/.", false},     {"/..", false},
      {"/...", false},     {"/a/./b", false}, {"/a/../b", false},
      {"/a/..", false},    {"/A", false},     {"/a b", false},
      {"/a\\b", false},    {"/a:b", false},   {"/\xc3\xa9", false},
      {tooLong, false},
  };
  for (const auto& c : cases) {
    XrPath path = XR_NULL_PATH;
    const XrResult r = xrStringToPath(client.instance, c.text.c_str(), &path);
    // The text is printed in quotes, so that the empty string and one with a space can be
    // recognised in a failure.
    EXPECT_EQ(r, c.wellFormed ? XR_SUCCESS : XR_ERROR_PATH_FORMAT_INVALID) << '"' << c.text << '"';
    // A refused text has no path that could be turned back.
    if (r != XR_SUCCESS) continue;
    char buffer[XR_MAX_PATH_LENGTH];
    uint32_t count = 0;
    ASSERT_EQ(xrPathToString(client.instance, path, sizeof buffer, &count, buffer), XR_SUCCESS);
    // The text must come back unchanged. For the longest case that takes the last byte of the
    // buffer.
    EXPECT_EQ(std::string(buffer), c.text);
  }
}

// The loader owns API layers: an application that names one in its create
// info gets an instance, and the runtime sees the list as the loader passes it.
TEST(Instances, AnApplicationMayEnableAnApiLayerByName) {
  // The validation layer's report goes to this file. One left over from an earlier process with
  // the same id would look like a complaint, so it is removed first.
  const std::filesystem::path messages = TempPath("xr-layer-messages.txt");
  std::filesystem::remove(messages);
  // These two settings are meant for the validation layer, not for the runtime: they choose the
  // form of its report and the place to write it.
  xrtest::UseRuntime({{"XR_CORE_VALIDATION_EXPORT_TYPE", "text"}, {"XR_CORE_VALIDATION_FILE_NAME", messages.string()}});
  const char* layers[] = {"XR_APILAYER_LUNARG_core_validation"};
  const char* extensions[] = {XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME};
  // Filled in by hand because this test is about the list of API layers, which CreateInstance of
  // the client is not given.
  XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
  std::strcpy(info.applicationInfo.applicationName, "openxr-runtime-test");
  info.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
  info.enabledApiLayerCount = 1;
  info.enabledApiLayerNames = layers;
  info.enabledExtensionCount = 1;
  info.enabledExtensionNames = extensions;
  XrInstance instance = XR_NULL_HANDLE;
  ASSERT_EQ(xrCreateInstance(&info, &instance), XR_SUCCESS);
  XrSystemGetInfo systemInfo{XR_TYPE_SYSTEM_GET_INFO};
  systemInfo.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  XrSystemId system = XR_NULL_SYSTEM_ID;
  // An ordinary call with valid arguments, so the layer has more to watch than creation and
  // destruction.
  EXPECT_EQ(xrGetSystem(instance, &systemInfo, &system), XR_SUCCESS);
  // Destroyed here so that the limit of one instance cannot be the reason why the next creation is
  // refused.
  EXPECT_EQ(xrDestroyInstance(instance), XR_SUCCESS);
  // The layer was there and watched every call: it wrote nothing.
  EXPECT_TRUE(!std::filesystem::exists(messages) || std::filesystem::file_size(messages) == 0);
  // A layer nobody installed is the loader's refusal, before the runtime is asked.
  const char* missing[] = {"XR_APILAYER_nobody_installed_this"};
  // Everything else in the info stays as it was when it succeeded, so the layer name makes the
  // difference.
  info.enabledApiLayerNames = missing;
  EXPECT_EQ(xrCreateInstance(&info, &instance), XR_ERROR_API_LAYER_NOT_PRESENT);
}

// With VELL_HMD_LOG=1 every refused call says, in one line, which call it
// was, what it answered and why; without it the runtime says nothing.
TEST(Refusals, EachRefusalSaysWhyWithTheLogOn) {
  // Makes the same four refused calls with the log on and off. The results must be the same both
  // times; just the text on stderr may differ.
  for (const char* log : {"1", "0"}) {
    xrtest::UseRuntime({{"VELL_HMD_LOG", log}});
    // Starts before the client exists and ends after it has gone, so text printed while starting
    // or shutting down is counted too.
    testing::internal::CaptureStderr();
    std::vector<std::pair<XrResult, XrResult>> results;
    {
      XrTestClient client;
      client.Start();
      XrTestClient::Chain chain;
      XrPath path = XR_NULL_PATH;
      XrFrameState frame{XR_TYPE_FRAME_STATE};
      // The entries of a braced list are evaluated from left to right, so the calls happen in the
      // order written. The session has not begun, which is why xrWaitFrame is refused.
      results = {
          {client.CreateChain(VK_FORMAT_R16G16B16A16_SFLOAT, 8, 8, &chain), XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED},
          {xrStringToPath(client.instance, "/a//b", &path), XR_ERROR_PATH_FORMAT_INVALID},
          {xrWaitFrame(client.session, nullptr, &frame), XR_ERROR_SESSION_NOT_RUNNING},
          {xrDestroySpace(XR_NULL_HANDLE), XR_ERROR_HANDLE_INVALID},
      };
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // Checked after the capture has ended, so a failure message is not swallowed into the text
    // under test.
    for (const auto& [got, expected] : results) EXPECT_EQ(got, expected);
    // Each entry is looked for as a piece of the captured text. The first stops in the middle of
    // its line, because the formats after it depend on the device; the others include the line
    // break and so fix the end of the line.
    const char* lines[] = {
        // The colour formats, then the depth formats the device has.
        "hmd: xrCreateSwapchain: XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED: format 0x61 is not one of 0x2b 0x32 0x25 "
        "0x2c ",
        "hmd: xrStringToPath: XR_ERROR_PATH_FORMAT_INVALID: \"/a//b\" has an empty path name\n",
        "hmd: xrWaitFrame: XR_ERROR_SESSION_NOT_RUNNING: xrBeginSession has not begun the session\n",
        "hmd: xrDestroySpace: XR_ERROR_HANDLE_INVALID: space is XR_NULL_HANDLE\n",
    };
    for (const char* line : lines) {
      if (std::string(log) == "1")
        EXPECT_NE(said.find(line), std::string::npos) << line << "in:\n" << said;
      else
        EXPECT_EQ(said.find(line), std::string::npos) << line;
    }
    // One line per refusal, and nothing else that looks like one.
    size_t refusals = 0;
    // Counts the places where a call name is followed by an error code. Searching on from at + 1
    // finds the next one and not the same again. With the log on there must be four, one per call
    // above; with it off, none.
    for (size_t at = said.find(": XR_ERROR_"); at != std::string::npos; at = said.find(": XR_ERROR_", at + 1))
      ++refusals;
    EXPECT_EQ(refusals, std::string(log) == "1" ? results.size() : 0u) << said;
  }
}

// The largest swapchain the runtime offers is one the device can make, hold
// and draw into: the application that asks for the maximum gets it.
TEST(Swapchains, TheLargestOfferedFitsTheDeviceAndCanBeDrawnInto) {
  // The maximum is no fixed number here: it is read from the runtime and then held against what
  // the Vulkan device reports about the images themselves.
  xrtest::UseRuntime();
  XrTestClient client;
  client.Start();
  XrSystemProperties properties{XR_TYPE_SYSTEM_PROPERTIES};
  ASSERT_EQ(xrGetSystemProperties(client.instance, client.system, &properties), XR_SUCCESS);
  const uint32_t width = properties.graphicsProperties.maxSwapchainImageWidth;
  const uint32_t height = properties.graphicsProperties.maxSwapchainImageHeight;
  XrViewConfigurationView views[2] = {{XR_TYPE_VIEW_CONFIGURATION_VIEW}, {XR_TYPE_VIEW_CONFIGURATION_VIEW}};
  uint32_t count = 0;
  ASSERT_EQ(xrEnumerateViewConfigurationViews(client.instance, client.system, XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO,
                                              2, &count, views),
            XR_SUCCESS);
  // The limit is offered in two places, the system properties and the view configuration. An
  // application may follow either, so they must agree.
  EXPECT_EQ(views[0].maxImageRectWidth, width);
  EXPECT_EQ(views[0].maxImageRectHeight, height);

  // Every image with its whole mip chain, as the device itself measures it,
  // within one allocation each and within the device's memory together.
  const int64_t format = VK_FORMAT_R8G8B8A8_SRGB;
  // Counts the levels of a full mip chain by halving the longer side down to 1. A side of 4096 is
  // halved 12 times, which gives 13 levels; a side that is no power of two is rounded down at each
  // step.
  uint32_t mips = 1;
  for (uint32_t side = std::max(width, height); side > 1; side /= 2) ++mips;
  XrTestClient::Chain chain;
  ASSERT_EQ(client.CreateChain(format, width, height, &chain, XrTestClient::kClearable, mips), XR_SUCCESS);
  VkPhysicalDeviceMaintenance3Properties maintenance3{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES};
  // The maintenance structure hangs on the pNext pointer, so a single query fills in both.
  VkPhysicalDeviceProperties2 device{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &maintenance3};
  vkGetPhysicalDeviceProperties2(client.physicalDevice, &device);
  VkPhysicalDeviceMemoryProperties memory{};
  vkGetPhysicalDeviceMemoryProperties(client.physicalDevice, &memory);
  // `heap` becomes the size of the largest device-local heap, not the sum of them all, while
  // `total` adds up the images of the chain.
  VkDeviceSize heap = 0, total = 0;
  for (uint32_t i = 0; i < memory.memoryHeapCount; ++i)
    if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
      heap = std::max(heap, memory.memoryHeaps[i].size);
  for (VkImage image : chain.images) {
    VkMemoryRequirements needs{};
    vkGetImageMemoryRequirements(client.device, image, &needs);
    // Each image must fit into a single allocation. The requirement is the driver's own figure,
    // including alignment and the mip levels.
    EXPECT_LE(needs.size, maintenance3.maxMemoryAllocationSize);
    total += needs.size;
  }
  // The images exist at the same time, so together they have to fit into that one heap.
  EXPECT_LE(total, heap) << width << "x" << height << " in " << chain.images.size() << " images";
  // Being able to create the image is not enough: drawing needs a framebuffer of the same size,
  // which has limits of its own.
  EXPECT_LE(width, device.properties.limits.maxFramebufferWidth);
  EXPECT_LE(height, device.properties.limits.maxFramebufferHeight);

  ASSERT_EQ(client.BeginSession(), XR_SUCCESS);
  const float colour[4] = {0.5f, 0.0f, 1.0f, 1.0f};
  client.DrawNextImage(chain, format, colour);
  // The same chain is shown to both eyes, so the test does not need memory for a second one of
  // this size.
  EXPECT_EQ(client.Frame(&chain, &chain), XR_SUCCESS);
  EXPECT_TRUE(client.VulkanMessages().empty()) << client.VulkanMessages().front();
}

// --- what the headset shows ---------------------------------------------------------

struct FormatCase {
  // Used both in the test name and in the name of the dump folder.
  const char* name;
  VkFormat format;
};

// Stateless, like the fixture for the lifecycle cases; the format under test comes from
// GetParam().
class EyeImages : public testing::TestWithParam<FormatCase> {};

// Both eyes are cleared to linear colours; the eye images must hold them as
// an sRGB picture stores them whatever the swapchain format.
TEST_P(EyeImages, HoldWhatEachEyeWasGivenInSrgb) {
  // The format is part of the folder name, so cases do not read each other's pictures, and
  // clearing the folder first rules out pictures from an earlier run.
  std::filesystem::path dir = TempPath("xr-eyes-" + std::string(GetParam().name));
  std::filesystem::remove_all(dir);
  // Asks for a picture of each eye for every frame. The single frame below is then number 0, which
  // is where the file names further down come from.
  xrtest::UseRuntime({{"VELL_HMD_DUMP", dir.string()}, {"VELL_HMD_DUMP_EVERY", "1"}});
  {
    XrTestClient client;
    client.Start();
    XrTestClient::Chain left, right;
    ASSERT_EQ(client.CreateChain(GetParam().format, 32, 24, &left), XR_SUCCESS);
    ASSERT_EQ(client.CreateChain(GetParam().format, 32, 24, &right), XR_SUCCESS);
    ASSERT_EQ(client.BeginSession(), XR_SUCCESS);
    // The three colour channels of an eye differ, and so do the two eyes. Swapped red and blue, or
    // swapped eyes, would therefore show in the pictures.
    const float leftColour[4] = {0.5f, 0.0f, 1.0f, 1.0f};
    const float rightColour[4] = {1.0f, 0.25f, 0.0f, 1.0f};
    client.FillNextImage(left, leftColour);
    client.FillNextImage(right, rightColour);
    ASSERT_EQ(client.Frame(&left, &right), XR_SUCCESS);
    EXPECT_TRUE(client.VulkanMessages().empty()) << client.VulkanMessages().front();
  }
  // The linear values after sRGB encoding: 0.5 becomes about 0.735, which is 188 of 255, and 0.25
  // becomes about 0.537, which is 137. 0 and 1 stay at the ends of the range.
  const struct {
    const char* file;
    int rgba[4];
  } expected[] = {{"frame-000000-left.png", {188, 0, 255, 255}}, {"frame-000000-right.png", {255, 137, 0, 255}}};
  for (const auto& e : expected) {
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(simhmd::ReadPng((dir / e.file).string(), &pixels, &width, &height)) << e.file;
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(height, 24u);
    // Looks at the first pixel, one in the middle and the last. For 32 by 24 pixels of 4 bytes
    // these start at bytes 0, 1536 and 3068. The tolerance of 1 allows for rounding.
    for (size_t at : {size_t{0}, pixels.size() / 2, pixels.size() - 4})
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixels[at + c], e.rgba[c], 1) << e.file << " channel " << c;
  }
  // After a failure the pictures stay on disk, where they can be looked at.
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

// Covers both channel orders, each with a format that encodes to sRGB when written and one that
// stores the values as they are. The expected pictures are the same for the four of them.
INSTANTIATE_TEST_SUITE_P(Formats, EyeImages,
                         testing::Values(FormatCase{"rgba_srgb", VK_FORMAT_R8G8B8A8_SRGB},
                                         FormatCase{"bgra_srgb", VK_FORMAT_B8G8R8A8_SRGB},
                                         FormatCase{"rgba_unorm", VK_FORMAT_R8G8B8A8_UNORM},
                                         FormatCase{"bgra_unorm", VK_FORMAT_B8G8R8A8_UNORM}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that stores its own sRGB bytes writes an sRGB swapchain through a
// UNORM view, from compute shaders as well as draws.
TEST(Swapchains, AnSrgbImageCanBeWrittenAsStorageThroughAnotherFormat) {
  // Checks just the creation of such a swapchain; nothing is written to it here.
  xrtest::UseRuntime();
  XrTestClient client;
  client.Start();
  XrTestClient::Chain chain;
  // Unordered access is OpenXR's name for storage use. The mutable-format flag goes with it
  // because the storage view has a format different from the image's own.
  constexpr XrSwapchainUsageFlags kUsage = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT |
                                           XR_SWAPCHAIN_USAGE_UNORDERED_ACCESS_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT |
                                           XR_SWAPCHAIN_USAGE_MUTABLE_FORMAT_BIT;
  EXPECT_EQ(client.CreateChain(VK_FORMAT_R8G8B8A8_SRGB, 32, 24, &chain, kUsage), XR_SUCCESS);
  // A swapchain has three images, the number the acquire test above also relies on.
  EXPECT_EQ(chain.images.size(), 3u);
  // A runtime that passed this usage on to Vulkan wrongly could still return success; the
  // validation messages would tell.
  EXPECT_TRUE(client.VulkanMessages().empty()) << client.VulkanMessages().front();
}

// --- optional extensions ------------------------------------------------------------

std::vector<std::string> OfferedExtensions() {
  // The usual two calls of OpenXR: a capacity of 0 asks for the count, and the second call fills
  // an array of that size.
  uint32_t count = 0;
  EXPECT_EQ(xrEnumerateInstanceExtensionProperties(nullptr, 0, &count, nullptr), XR_SUCCESS);
  // Each element needs its type set before the call, because the runtime checks it in the array it
  // is handed.
  std::vector<XrExtensionProperties> properties(count, {XR_TYPE_EXTENSION_PROPERTIES});
  EXPECT_EQ(xrEnumerateInstanceExtensionProperties(nullptr, count, &count, properties.data()), XR_SUCCESS);
  std::vector<std::string> names;
  for (const auto& p : properties)
    if (std::strcmp(p.extensionName, XR_EXT_DEBUG_UTILS_EXTENSION_NAME) != 0)  // the loader's own
      names.push_back(p.extensionName);
  // Keeps the order in which the extensions are reported, so the caller's comparison covers the
  // order as well.
  return names;
}

// The optional extensions are offered as the setting says, and only offered
// ones can be enabled; unset, or a setting that cannot be used, offers depth
// alone.
TEST(Extensions, OfferedAsTheSettingSaysAndOnlyThoseEnabled) {
  // The names come from the headers' macros, so the lists below cannot differ from them by a
  // typing error.
  const std::string enable2 = XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME;
  // OpenXR 1.0 has the format list depend on the first Vulkan binding.
  const std::string enable = XR_KHR_VULKAN_ENABLE_EXTENSION_NAME;
  const std::string formatList = XR_KHR_VULKAN_SWAPCHAIN_FORMAT_LIST_EXTENSION_NAME;
  const std::string depth = XR_KHR_COMPOSITION_LAYER_DEPTH_EXTENSION_NAME;
  // The lists are compared element by element, in order. Vulkan enable2 is present in each of
  // them, and asking for the format list brings in the first Vulkan binding as well.
  const struct {
    const char* setting;  // null: unset
    std::vector<std::string> offered;
  } cases[] = {
      {nullptr, {enable2, depth}},        {"none", {enable2}},
      {"depth", {enable2, depth}},        {"depth,format-list", {enable2, enable, formatList, depth}},
      {"depth,colour", {enable2, depth}},
  };
  for (const auto& c : cases) {
    // Adds the setting to the failure messages inside the loop, where the extension names alone
    // would not tell the cases apart.
    SCOPED_TRACE(c.setting ? c.setting : "unset");
    if (c.setting)
      xrtest::UseRuntime({{"VELL_HMD_XR_EXTENSIONS", c.setting}});
    else
      xrtest::UseRuntime();
    EXPECT_EQ(OfferedExtensions(), c.offered);
    for (const std::string& name : {enable, formatList, depth}) {
      // A new client for each name: the headset takes one instance at a time, and this one is gone
      // before the next round begins.
      XrTestClient client;
      // The expected result follows from the same list that the enumeration was compared with, so
      // what can be enabled is held to what is offered.
      const bool offered = std::find(c.offered.begin(), c.offered.end(), name) != c.offered.end();
      EXPECT_EQ(client.CreateInstance({name.c_str()}), offered ? XR_SUCCESS : XR_ERROR_EXTENSION_NOT_PRESENT) << name;
    }
  }
}

// The first Vulkan binding's calls, for an application that makes its own
// Vulkan objects: the runtime needs no extensions and names the first device.
TEST(Extensions, TheFirstVulkanBindingNamesTheHeadsetsDevice) {
  // The setting is needed because the first binding is not offered without the format list.
  xrtest::UseRuntime({{"VELL_HMD_XR_EXTENSIONS", "format-list"}});
  XrTestClient client;
  ASSERT_EQ(client.CreateInstance({XR_KHR_VULKAN_ENABLE_EXTENSION_NAME}), XR_SUCCESS);
  XrGraphicsRequirementsVulkanKHR requirements{XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN_KHR};
  auto getRequirements = client.Function<PFN_xrGetVulkanGraphicsRequirementsKHR>("xrGetVulkanGraphicsRequirementsKHR");
  ASSERT_NE(getRequirements, nullptr);
  EXPECT_EQ(getRequirements(client.instance, client.system, &requirements), XR_SUCCESS);
  EXPECT_EQ(requirements.minApiVersionSupported, XR_MAKE_VERSION(1, 0, 0));
  // Both functions take the same parameters and answer in the same way, so one function type and
  // one set of checks serve for the two.
  for (const char* name : {"xrGetVulkanInstanceExtensionsKHR", "xrGetVulkanDeviceExtensionsKHR"}) {
    auto get = client.Function<PFN_xrGetVulkanInstanceExtensionsKHR>(name);
    ASSERT_NE(get, nullptr) << name;
    uint32_t count = 0;
    // Begins as "x", so an empty string afterwards shows that the runtime wrote the terminator
    // itself.
    char text[4] = "x";
    EXPECT_EQ(get(client.instance, client.system, sizeof text, &count, text), XR_SUCCESS) << name;
    EXPECT_EQ(count, 1u) << name;  // the terminator alone
    EXPECT_STREQ(text, "") << name;
  }
  // This Vulkan instance is made without the runtime's help and without extensions, in line with
  // the empty lists just returned.
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.apiVersion = VK_API_VERSION_1_1;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  VkInstance vulkan = VK_NULL_HANDLE;
  ASSERT_EQ(vkCreateInstance(&info, nullptr, &vulkan), VK_SUCCESS);
  uint32_t count = 1;
  VkPhysicalDevice first = VK_NULL_HANDLE, named = VK_NULL_HANDLE;
  // There is room for one device only. With several present, Vulkan fills in the first and returns
  // VK_INCOMPLETE, a positive code, so the check accepts anything from VK_SUCCESS upwards; errors
  // are negative.
  EXPECT_GE(vkEnumeratePhysicalDevices(vulkan, &count, &first), VK_SUCCESS);
  auto getDevice = client.Function<PFN_xrGetVulkanGraphicsDeviceKHR>("xrGetVulkanGraphicsDeviceKHR");
  ASSERT_NE(getDevice, nullptr);
  EXPECT_EQ(getDevice(client.instance, client.system, vulkan, &named), XR_SUCCESS);
  EXPECT_EQ(named, first);
  // Without a Vulkan instance there is nothing to choose a device from, and the call must say so
  // instead of using the null handle.
  EXPECT_EQ(getDevice(client.instance, client.system, VK_NULL_HANDLE, &named), XR_ERROR_VALIDATION_FAILURE);
  // The OpenXR instance was handed the Vulkan one, so it goes first. Its handle is then cleared,
  // as the client would otherwise go on holding it.
  xrDestroyInstance(client.instance);
  client.instance = XR_NULL_HANDLE;
  vkDestroyInstance(vulkan, nullptr);
}

// One combination of how strict the runtime is and what the application tells it about the formats
// it will view the images in.
struct MutableCase {
  const char* name;
  // Becomes the VELL_HMD_STRICT_SWAPCHAIN setting.
  bool strict;
  bool enableList;   // the instance enables the format list
  bool nameFormats;  // the swapchain's create info names both view formats
  bool viewRefused;  // the validation layer refuses a UNORM view of the sRGB image
};

// Runs one test body for each combination; there is no shared state.
class MutableFormat : public testing::TestWithParam<MutableCase> {};

// A swapchain asked for with a mutable format takes views of another format,
// except on a strict runtime that was not told which: there a UNORM view of
// an sRGB image is one the image was not made for, as the validation layer
// says.
TEST_P(MutableFormat, ViewsOfAnotherFormatAsTheRuntimeMadeTheImages) {
  // Creates an sRGB swapchain with the mutable-format flag, draws into it through a UNORM view and
  // looks at what the validation layer says about that view.
  const MutableCase& c = GetParam();
  // The format list is offered in each of the cases. What varies is whether the instance enables
  // it, which is decided below.
  xrtest::UseRuntime({{"VELL_HMD_STRICT_SWAPCHAIN", c.strict ? "1" : "0"}, {"VELL_HMD_XR_EXTENSIONS", "format-list"}});
  XrTestClient client;
  std::vector<const char*> extensions;
  if (c.enableList) extensions.push_back(XR_KHR_VULKAN_SWAPCHAIN_FORMAT_LIST_EXTENSION_NAME);
  client.Start(extensions);
  // The image's own format stands in the list beside the other one, as both are used for views.
  const VkFormat viewFormats[] = {VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_R8G8B8A8_UNORM};
  XrVulkanSwapchainFormatListCreateInfoKHR list{XR_TYPE_VULKAN_SWAPCHAIN_FORMAT_LIST_CREATE_INFO_KHR};
  list.viewFormatCount = 2;
  list.viewFormats = viewFormats;
  XrTestClient::Chain chain;
  // The list is chained whenever the case says so, even if the extension was not enabled. The
  // swapchain must be created in each case; a difference shows up later, when the view is made.
  ASSERT_EQ(client.CreateChain(VK_FORMAT_R8G8B8A8_SRGB, 32, 24, &chain,
                               XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_MUTABLE_FORMAT_BIT, 1,
                               c.nameFormats ? &list : nullptr),
            XR_SUCCESS);
  ASSERT_EQ(client.BeginSession(), XR_SUCCESS);
  const float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  // Draws through a UNORM view of the sRGB image, which is the step the validation layer may
  // object to.
  client.DrawNextImage(chain, VK_FORMAT_R8G8B8A8_UNORM, colour);
  const auto& messages = client.VulkanMessages();
  // Searches for this one message by its identifier, so that another complaint is not mistaken for
  // the expected refusal.
  const bool refused = std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
    return m.find("VUID-VkImageViewCreateInfo-image-01762") != std::string::npos;
  });
  EXPECT_EQ(refused, c.viewRefused) << (messages.empty() ? "no message" : messages.front());
  // Where no refusal is expected, other messages are not allowed either.
  if (!c.viewRefused) {
    EXPECT_TRUE(messages.empty()) << messages.front();
  }
}

// A strict runtime needs both things, the extension enabled and the formats named; either one
// missing gives the refusal. The lenient one needs neither.
INSTANTIATE_TEST_SUITE_P(Runtimes, MutableFormat,
                         testing::Values(MutableCase{"lenient", false, false, false, false},
                                         MutableCase{"strict_unnamed", true, true, false, true},
                                         MutableCase{"strict_named", true, true, true, false},
                                         // Without the extension the list is not looked at.
                                         MutableCase{"strict_named_without_extension", true, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Swapchains, AViewFormatOfAnotherSizeIsRefused) {
  xrtest::UseRuntime({{"VELL_HMD_XR_EXTENSIONS", "format-list"}});
  XrTestClient client;
  client.Start({XR_KHR_VULKAN_SWAPCHAIN_FORMAT_LIST_EXTENSION_NAME});
  // The second format has 8 bytes per pixel and the image's own has 4. Vulkan allows a view only
  // in a format of the same size class, so the list must be refused when the swapchain is created.
  const VkFormat viewFormats[] = {VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_R16G16B16A16_SFLOAT};
  XrVulkanSwapchainFormatListCreateInfoKHR list{XR_TYPE_VULKAN_SWAPCHAIN_FORMAT_LIST_CREATE_INFO_KHR};
  list.viewFormatCount = 2;
  list.viewFormats = viewFormats;
  XrTestClient::Chain chain;
  EXPECT_EQ(
      client.CreateChain(VK_FORMAT_R8G8B8A8_SRGB, 32, 24, &chain,
                         XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_MUTABLE_FORMAT_BIT, 1, &list),
      XR_ERROR_VALIDATION_FAILURE);
}

// The number in the runtime's statistics line: "N with depth", 0 when absent.
long DepthFrames(const std::string& said) {
  // Picks the number out of the first line that matches: "with both eyes, 1 with depth," gives 1.
  // The commas on either side are part of the pattern, so a change in the wording of that line
  // makes this return 0.
  std::smatch m;
  if (!std::regex_search(said, m, std::regex("with both eyes, (\\d+) with depth,"))) return 0;
  return std::stol(m[1]);
}

// A change to otherwise good depth information and what the runtime should make of it. Acceptance
// and counting are separate, because depth can be valid without being of use.
struct DepthCase {
  const char* name;
  // Applied to the right eye only; the left one keeps its valid values.
  std::function<void(XrCompositionLayerDepthInfoKHR&)> change;
  // What xrEndFrame should return with the extension enabled. Without it the frame must succeed in
  // any case.
  XrResult expected;
  bool counted;  // the frame counts as one with depth
};

// Each eye's depth goes with its projection view; the runtime checks the
// swapchain, the ranges and the size, and counts the frames whose both views
// carried depth the compositor can reproject with.
TEST(DepthLayers, AreCheckedAndCountedWhereTheExtensionIsEnabled) {
  // "Smaller than the colour" is the case where the two answers part: a depth picture 16 wide
  // beside a colour one of 32 is accepted, but the frame is not counted. Swapped planes and an
  // infinite far plane are both accepted and counted.
  const DepthCase cases[] = {
      {"as the scene draws it", [](auto&) {}, XR_SUCCESS, true},
      {"reversed depth", [](auto& d) { std::swap(d.nearZ, d.farZ); }, XR_SUCCESS, true},
      {"an infinite far plane", [](auto& d) { d.farZ = INFINITY; }, XR_SUCCESS, true},
      {"smaller than the colour", [](auto& d) { d.subImage.imageRect.extent.width = 16; }, XR_SUCCESS, false},
      {"an empty depth range", [](auto& d) { d.minDepth = d.maxDepth = 0.5f; }, XR_ERROR_VALIDATION_FAILURE, false},
      {"a depth range past 1", [](auto& d) { d.maxDepth = 1.5f; }, XR_ERROR_VALIDATION_FAILURE, false},
      {"equal planes", [](auto& d) { d.farZ = d.nearZ; }, XR_ERROR_VALIDATION_FAILURE, false},
      {"a near plane at 0", [](auto& d) { d.nearZ = 0.0f; }, XR_ERROR_VALIDATION_FAILURE, false},
      {"a rectangle outside", [](auto& d) { d.subImage.imageRect.offset.x = 1; }, XR_ERROR_SWAPCHAIN_RECT_INVALID,
       false},
  };
  // The same cases run a second time without the extension, to show that faulty depth then does no
  // harm to the frame.
  for (bool enabled : {true, false}) {
    for (const DepthCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (enabled ? "" : ", extension not enabled"));
      xrtest::UseRuntime();
      // The statistics line is read from stderr after the client has closed, so the capture has to
      // span the client's whole life.
      testing::internal::CaptureStderr();
      XrResult result = XR_SUCCESS;
      {
        XrTestClient client;
        std::vector<const char*> extensions;
        if (enabled) extensions.push_back(XR_KHR_COMPOSITION_LAYER_DEPTH_EXTENSION_NAME);
        client.Start(extensions);
        XrTestClient::Chain colour[2], depth[2];
        XrCompositionLayerDepthInfoKHR infos[2];
        // Gives both eyes the same good values: the full image, the whole depth range from 0 to 1,
        // and planes at 1 and 3000.
        for (int eye = 0; eye < 2; ++eye) {
          ASSERT_EQ(client.CreateChain(VK_FORMAT_R8G8B8A8_SRGB, 32, 24, &colour[eye]), XR_SUCCESS);
          ASSERT_EQ(client.CreateChain(VK_FORMAT_D32_SFLOAT, 32, 24, &depth[eye],
                                       XR_SWAPCHAIN_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT),
                    XR_SUCCESS);
          infos[eye] = {XR_TYPE_COMPOSITION_LAYER_DEPTH_INFO_KHR};
          infos[eye].subImage.swapchain = depth[eye].handle;
          infos[eye].subImage.imageRect = {{0, 0}, {32, 24}};
          infos[eye].minDepth = 0.0f;
          infos[eye].maxDepth = 1.0f;
          infos[eye].nearZ = 1.0f;
          infos[eye].farZ = 3000.0f;
        }
        // With the left eye always valid, a frame that is accepted but not counted shows that one
        // usable depth picture out of two is not enough.
        c.change(infos[1]);
        ASSERT_EQ(client.BeginSession(), XR_SUCCESS);
        const float black[4] = {0, 0, 0, 1};
        for (int eye = 0; eye < 2; ++eye) {
          client.FillNextImage(colour[eye], black);
          // The content of the depth image does not matter to these checks, but a layer may refer
          // to a swapchain only once it has released an image.
          client.ReleaseNextImage(depth[eye]);
        }
        // The result is kept for later instead of being checked here, where stderr is still being
        // captured.
        result = client.Frame(&colour[0], &colour[1], nullptr, infos);
        EXPECT_TRUE(client.VulkanMessages().empty()) << client.VulkanMessages().front();
      }
      const std::string said = testing::internal::GetCapturedStderr();
      // Without the extension the depth is not looked at.
      EXPECT_EQ(result, enabled ? c.expected : XR_SUCCESS);
      // A session here shows a single frame, so the count is 1 or 0. A refused frame counts as one
      // without depth.
      EXPECT_EQ(DepthFrames(said), enabled && c.counted ? 1 : 0) << said;
    }
  }
}

// Swaps the two kinds of swapchain in both directions. Each one is valid in itself and has a
// released image, so its kind is the only ground for refusing it.
TEST(DepthLayers, ADepthSwapchainIsNoColourAndAColourOneNoDepth) {
  xrtest::UseRuntime();
  XrTestClient client;
  client.Start({XR_KHR_COMPOSITION_LAYER_DEPTH_EXTENSION_NAME});
  XrTestClient::Chain colour[2], depth[2];
  for (int eye = 0; eye < 2; ++eye) {
    ASSERT_EQ(client.CreateChain(VK_FORMAT_R8G8B8A8_SRGB, 32, 24, &colour[eye]), XR_SUCCESS);
    // A format with a stencil part, unlike the pure depth format in the test above.
    ASSERT_EQ(client.CreateChain(VK_FORMAT_D24_UNORM_S8_UINT, 32, 24, &depth[eye],
                                 XR_SWAPCHAIN_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT),
              XR_SUCCESS);
  }
  ASSERT_EQ(client.BeginSession(), XR_SUCCESS);
  const float black[4] = {0, 0, 0, 1};
  for (int eye = 0; eye < 2; ++eye) {
    client.FillNextImage(colour[eye], black);
    client.ReleaseNextImage(depth[eye]);
  }
  XrCompositionLayerDepthInfoKHR infos[2];
  for (int eye = 0; eye < 2; ++eye) {
    // The braces zero the rest of the structure, so minDepth is 0 without being set and the range
    // of 0 to 1 is valid.
    infos[eye] = {XR_TYPE_COMPOSITION_LAYER_DEPTH_INFO_KHR};
    infos[eye].subImage.swapchain = colour[eye].handle;  // colour, not depth
    infos[eye].subImage.imageRect = {{0, 0}, {32, 24}};
    infos[eye].maxDepth = 1.0f;
    infos[eye].nearZ = 1.0f;
    infos[eye].farZ = 3000.0f;
  }
  EXPECT_EQ(client.Frame(&colour[0], &colour[1], nullptr, infos), XR_ERROR_VALIDATION_FAILURE);
  // The other direction: depth swapchains given as the pictures of the two eyes, with no depth
  // information attached.
  EXPECT_EQ(client.Frame(&depth[0], &depth[1]), XR_ERROR_VALIDATION_FAILURE);
  EXPECT_TRUE(client.VulkanMessages().empty()) << client.VulkanMessages().front();
}

// --- views, spaces and pacing -----------------------------------------------------------

TEST(Views, EyesSitHalfTheEyeDistanceApartAboveTheStageFloor) {
  xrtest::UseRuntime();
  XrTestClient client;
  client.Start();
  XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
  locate.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  // Any time other than 0 is accepted. The session has not begun, so there is no predicted time to
  // use.
  locate.displayTime = 1;
  locate.space = client.local;
  XrViewState state{XR_TYPE_VIEW_STATE};
  XrView views[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
  uint32_t count = 0;
  ASSERT_EQ(xrLocateViews(client.session, &locate, &state, 2, &count, views), XR_SUCCESS);
  // View 0 is the left eye, on the negative side of x. The two offsets of 0.032 m make an eye
  // distance of 0.064 m.
  EXPECT_NEAR(views[0].pose.position.x, -0.032f, 1e-6f);
  EXPECT_NEAR(views[1].pose.position.x, 0.032f, 1e-6f);
  // The outer side of each eye's field is the wider one.
  EXPECT_LT(views[0].fov.angleLeft, -views[0].fov.angleRight);
  // The two eyes mirror each other: what the left one sees to its left, the right one sees to its
  // right.
  EXPECT_NEAR(views[0].fov.angleLeft, -views[1].fov.angleRight, 1e-6f);
  // Fields of view are angles in radians, while 1.30 is the tangent, the height of the upper edge
  // at distance 1.
  EXPECT_NEAR(views[0].fov.angleUp, std::atan(1.30f), 1e-6f);
  EXPECT_EQ(xrLocateViews(client.session, &locate, &state, 1, &count, views), XR_ERROR_SIZE_INSUFFICIENT);

  XrSpace stage = XR_NULL_HANDLE;
  ASSERT_EQ(client.CreateReferenceSpace(XR_REFERENCE_SPACE_TYPE_STAGE, &stage), XR_SUCCESS);
  XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
  // Asks where the origin of the local space lies in the stage space, whose origin is on the
  // floor. The answer is the height of the head's starting position, 1.6 m.
  ASSERT_EQ(xrLocateSpace(client.local, stage, 1, &location), XR_SUCCESS);
  EXPECT_NEAR(location.pose.position.y, 1.6f, 1e-6f);
  // Tracked, and not just valid: the position is reported as followed by the headset, not as
  // estimated.
  EXPECT_TRUE(location.locationFlags & XR_SPACE_LOCATION_POSITION_TRACKED_BIT);
}

// Holds one frame between wait and begin while another thread waits for the next frame. That
// second wait must stay blocked until the first frame has begun, and its display time must then
// lie on the same refresh grid.
TEST(FramePacing, ASecondWaitBlocksUntilTheFrameBeforeHasBegun) {
  xrtest::UseRuntime();
  XrTestClient client;
  client.Start();
  ASSERT_EQ(client.BeginSession(), XR_SUCCESS);
  XrFrameState first{XR_TYPE_FRAME_STATE};
  ASSERT_EQ(xrWaitFrame(client.session, nullptr, &first), XR_SUCCESS);
  // Atomic because the waiter writes it while this thread reads it.
  std::atomic<bool> returned{false};
  XrFrameState second{XR_TYPE_FRAME_STATE};
  std::thread waiter([&] {
    // EXPECT, because a failing ASSERT would leave just this lambda and not the test.
    EXPECT_EQ(xrWaitFrame(client.session, nullptr, &second), XR_SUCCESS);
    returned = true;
  });
  // Gives a wait that wrongly does not block time to return and set the flag. A correct one is
  // still held, however long the sleep lasts.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(returned.load());
  ASSERT_EQ(xrBeginFrame(client.session, nullptr), XR_SUCCESS);
  // After the join the waiter's results can be read here without any further locking.
  waiter.join();
  EXPECT_TRUE(returned.load());
  // The next frame is shown on a later refresh of the same grid (refreshes
  // that passed while the waiter was held are skipped, never reused).
  XrDuration apart = second.predictedDisplayTime - first.predictedDisplayTime;
  XrDuration period = first.predictedDisplayPeriod;
  // Rounds to the nearest whole number of refreshes: with a period of 10, a distance of 29 gives
  // (29 + 5) / 10 = 3. Plain division would give 2 for a time just short of the third refresh.
  int64_t refreshes = (apart + period / 2) / period;
  EXPECT_GE(refreshes, 1);
  // Times are in nanoseconds. The period is itself a rounded number, so the permitted error grows
  // with the refreshes in between, by 2 for each.
  EXPECT_NEAR(double(apart), double(refreshes * period), 2.0 * refreshes);
}

// The runtime lives in the program's process with its own copy of the window
// layer for its preview: each copy's pump must leave the other's events alone,
// and Esc typed into the preview still reaches the program's window.
TEST(Preview, LeavesTheProgramsWindowEventsToTheProgram) {
  std::string error;
  // A machine without a display cannot open either window, so the test is skipped there and not
  // failed.
  if (!platform::VideoAvailable(&error)) GTEST_SKIP() << "needs a display: " << error;
  platform::WindowDesc desc;
  desc.title = "program window";
  desc.width = 64;
  desc.height = 36;
  desc.forSwapChain = false;
  // Opened before the client starts and destroyed after it, so the program's window exists for as
  // long as the preview does.
  std::unique_ptr<platform::Window> mirror = platform::CreateWindow(desc, &error);
  ASSERT_NE(mirror, nullptr) << error;
  xrtest::UseRuntime({{"VELL_HMD_PREVIEW", "1"}});
  {
    XrTestClient client;
    client.Start();
    ASSERT_EQ(client.BeginSession(), XR_SUCCESS);
    Uint32 previewId = 0;
    // SDL gives windows small ids counting up from 1, and an unknown id gives null. The title
    // tells the preview from the program's own window. The loop stops at the first match because
    // previewId is then no longer 0.
    for (Uint32 id = 1; id < 64 && !previewId; ++id) {
      SDL_Window* w = SDL_GetWindowFromID(id);
      if (w && std::string(SDL_GetWindowTitle(w)) == "Vell headset preview") previewId = id;
    }
    ASSERT_NE(previewId, 0u) << "the runtime opened no preview";
    // Runs three frames and returns the events the program's window received. In each round the
    // preview has the first chance at the queue, so an event it wrongly took would be missing from
    // the result.
    auto collect = [&] {
      // The preview pumps once a frame; the program pumps after it.
      std::vector<platform::WindowEvent> seen;
      for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(client.Frame(nullptr, nullptr), XR_SUCCESS);
        // Takes events until none is left, so that nothing is carried over into the next round.
        for (platform::WindowEvent e; (e = mirror->PumpOne()) != platform::WindowEvent::None;) seen.push_back(e);
      }
      return seen;
    };
    collect();  // whatever the window system said at start
    SDL_Event close{};
    // A made-up request to close the program's window, addressed by its window id. The preview's
    // pump meets it first and has to leave it in place.
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(mirror->Native()->SdlWindow()));
    // SDL_PushEvent returns 1 when the event was queued; 0 means that a filter dropped it, and a
    // negative number is an error.
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    auto seen = collect();
    EXPECT_NE(std::find(seen.begin(), seen.end(), platform::WindowEvent::Close), seen.end());
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    // Unlike the close event, this one is addressed to the preview. It must still come out of the
    // program's window as an Esc key.
    escape.key.windowID = previewId;
    escape.key.state = SDL_PRESSED;
    escape.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&escape), 1);
    // Replaces the earlier list, so the key found below must have arrived after it was pushed.
    seen = collect();
    EXPECT_NE(std::find(seen.begin(), seen.end(), platform::WindowEvent::KeyEscape), seen.end());
  }
}

}  // namespace

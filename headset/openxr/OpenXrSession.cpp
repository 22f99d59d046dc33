/*
 * Drives a stereo OpenXR session that shares our Vulkan device, from finding the runtime to
 * handing it finished frames. Connect fills the instance, system, eye size and blend mode; Create
 * builds the session, space and eye images from them once the device exists. A frame then goes
 * through BeginFrame, drawing and CommitEye per eye, and EndFrame. Two flags carry its state
 * between these calls: frameBegun_ says that xrEndFrame is owed, drawing_ that the eyes can be
 * drawn. Runtime events are read at the start of BeginFrame and go to lifecycle_, which says
 * whether frames run and when the show is over.
 */
#include "headset/openxr/OpenXrSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "device/RenderDevice.h"
#include "headset/openxr/EyeSize.h"
#include "headset/openxr/RuntimeSearch.h"
#include "headset/openxr/XrViews.h"
#include "gpu/VulkanInterop.h"
#include "platform/Log.h"

namespace headset {

namespace {

// The session must be begun and its views located with the same type whose sizes and blend modes
// were read, so those calls share this constant.
constexpr XrViewConfigurationType kViewType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
// The GPU layer is written against Vulkan 1.3.
constexpr XrVersion kVulkanVersion = XR_MAKE_VERSION(1, 3, 0);
// How long the program waits before it looks at the runtime's events again
// while the session does not run.
constexpr std::chrono::milliseconds kIdlePoll{10};

}  // namespace

OpenXrSession::OpenXrSession(device::RenderDevice& device) : HeadsetSession(device) {
  for (XrView& view : views_) {
    view.type = XR_TYPE_VIEW;
    // An all-zero quaternion is no rotation. With w = 1 it is the identity, so GetEyeView has a
    // usable orientation before any view was located.
    view.pose.orientation.w = 1.0f;
  }
}

OpenXrSession::~OpenXrSession() { Shutdown(); }

// Success is any result that is not negative, so qualified successes such as XR_EVENT_UNAVAILABLE
// also return true and a caller that cares must test for them. A lost instance or session also
// finishes the lifecycle, which ends the show from whichever call noticed it.
bool OpenXrSession::Check(XrResult result, const char* call) {
  if (XR_SUCCEEDED(result)) return true;
  SayXrFailure(instance_, call, result);
  if (result == XR_ERROR_INSTANCE_LOST || result == XR_ERROR_SESSION_LOST) lifecycle_.Finish();
  return false;
}

bool OpenXrSession::Connect() {
  uint32_t count = 0;
  // The loader finds and loads the runtime here: no runtime, or one that
  // does not load, fails this first call, and the user is told where it looked.
  if (!Check(xrEnumerateInstanceExtensionProperties(nullptr, 0, &count, nullptr), "finding an OpenXR runtime")) {
    platform::Log("openxr", platform::LogLevel::Note, "%s", openxr::RuntimeSearchLine().c_str());
    platform::Log("openxr", platform::LogLevel::Note, "%s",
                  openxr::SimulatedRuntimeHint(VELL_SIMULATED_RUNTIME_MANIFEST).c_str());
    return false;
  }
  // The call above, with room for none, gave the count. The runtime fills only structures whose
  // type is already set, so each element starts with it.
  std::vector<XrExtensionProperties> extensions(count, {XR_TYPE_EXTENSION_PROPERTIES});
  if (!Check(xrEnumerateInstanceExtensionProperties(nullptr, count, &count, extensions.data()),
             "xrEnumerateInstanceExtensionProperties"))
    return false;
  // The second call may have written fewer entries than there is room for, so the search ends at
  // count and not at the vector's end.
  const auto offered = [&](const char* name) {
    return std::any_of(extensions.begin(), extensions.begin() + count,
                       [&](const auto& e) { return std::strcmp(e.extensionName, name) == 0; });
  };
  if (!offered(XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME)) {
    platform::Log("openxr", platform::LogLevel::Error, "the runtime does not offer %s",
                  XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME);
    return false;
  }
  // Where offered: named view formats for the eye images (OpenXR 1.0 has the
  // list depend on the first Vulkan binding, enabled beside the second
  // although only the second is used), and depth for the compositor's
  // reprojection.
  formatList_ =
      offered(XR_KHR_VULKAN_SWAPCHAIN_FORMAT_LIST_EXTENSION_NAME) && offered(XR_KHR_VULKAN_ENABLE_EXTENSION_NAME);
  depthLayers_ = offered(XR_KHR_COMPOSITION_LAYER_DEPTH_EXTENSION_NAME);
  std::vector<const char*> enabled = {XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME};
  if (formatList_) {
    enabled.push_back(XR_KHR_VULKAN_ENABLE_EXTENSION_NAME);
    enabled.push_back(XR_KHR_VULKAN_SWAPCHAIN_FORMAT_LIST_EXTENSION_NAME);
  }
  if (depthLayers_) enabled.push_back(XR_KHR_COMPOSITION_LAYER_DEPTH_EXTENSION_NAME);
  XrInstanceCreateInfo create{XR_TYPE_INSTANCE_CREATE_INFO};
  std::snprintf(create.applicationInfo.applicationName, XR_MAX_APPLICATION_NAME_SIZE, "Vell");
  std::snprintf(create.applicationInfo.engineName, XR_MAX_ENGINE_NAME_SIZE, "Vell");
  create.applicationInfo.applicationVersion = 1;
  create.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
  create.enabledExtensionCount = static_cast<uint32_t>(enabled.size());
  create.enabledExtensionNames = enabled.data();
  if (!Check(xrCreateInstance(&create, &instance_), "xrCreateInstance")) {
    // Create, PollEvents and Shutdown take a handle that is not null for a live instance.
    instance_ = XR_NULL_HANDLE;
    return false;
  }
  XrInstanceProperties properties{XR_TYPE_INSTANCE_PROPERTIES};
  // The name and version are only for the log: a failure here is reported, and Connect goes on.
  if (Check(xrGetInstanceProperties(instance_, &properties), "xrGetInstanceProperties")) {
    platform::Log("openxr", platform::LogLevel::Note, "runtime \"%s\" version %u.%u.%u", properties.runtimeName,
                  unsigned(XR_VERSION_MAJOR(properties.runtimeVersion)),
                  unsigned(XR_VERSION_MINOR(properties.runtimeVersion)),
                  unsigned(XR_VERSION_PATCH(properties.runtimeVersion)));
  }

  // From here on a failure leaves instance_ set, and Shutdown destroys it.
  XrSystemGetInfo systemInfo{XR_TYPE_SYSTEM_GET_INFO};
  systemInfo.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  // A missing headset is an ordinary case with its own plain message, so it is sorted out before
  // Check sees the result.
  const XrResult found = xrGetSystem(instance_, &systemInfo, &system_);
  if (found == XR_ERROR_FORM_FACTOR_UNAVAILABLE) {
    platform::Log("openxr", platform::LogLevel::Error, "no headset is connected (XR_ERROR_FORM_FACTOR_UNAVAILABLE)");
    return false;
  }
  if (!Check(found, "xrGetSystem")) return false;

  if (!vulkan_.Load(instance_, system_)) return false;
  XrGraphicsRequirementsVulkan2KHR requirements{XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN2_KHR};
  // OpenXR refuses xrCreateSession when the graphics requirements were not asked for first, so
  // this call is needed whatever it answers.
  if (!Check(vulkan_.GraphicsRequirements(&requirements), "xrGetVulkanGraphicsRequirements2KHR")) return false;
  // An XrVersion has the major number in its highest bits, then the minor, then the patch, so a
  // plain comparison orders versions. A runtime that needs 1.1 passes; one that needs 1.4 is
  // refused.
  if (requirements.minApiVersionSupported > kVulkanVersion) {
    platform::Log("openxr", platform::LogLevel::Error,
                  "the runtime needs Vulkan %u.%u or newer; the GPU layer uses 1.3",
                  unsigned(XR_VERSION_MAJOR(requirements.minApiVersionSupported)),
                  unsigned(XR_VERSION_MINOR(requirements.minApiVersionSupported)));
    return false;
  }
  return PickViews();
}

// Settles the eye size and the blend mode. It needs only the instance and the system, so the size
// is known before there is a GPU device or a session.
bool OpenXrSession::PickViews() {
  uint32_t count = 0;
  if (!Check(xrEnumerateViewConfigurationViews(instance_, system_, kViewType, 0, &count, nullptr),
             "xrEnumerateViewConfigurationViews"))
    return false;
  // The eye images, the located views and the projection views are all arrays of two.
  if (count != 2) {
    platform::Log("openxr", platform::LogLevel::Error, "the headset's stereo configuration has %u views, not 2", count);
    return false;
  }
  XrViewConfigurationView configured[2] = {{XR_TYPE_VIEW_CONFIGURATION_VIEW}, {XR_TYPE_VIEW_CONFIGURATION_VIEW}};
  if (!Check(xrEnumerateViewConfigurationViews(instance_, system_, kViewType, 2, &count, configured),
             "xrEnumerateViewConfigurationViews"))
    return false;
  // Every eye-size target has one size: the larger eye's, scaled as the user
  // asked, within both maxima.
  const double scale = openxr::ReadEyeScale();
  // For example, eyes of 2000x2200 and 1900x2240 with maxima of 4096x4096 and 4000x4096 give
  // 2000x2240 within 4000x4096. At scale 2 the height would be 4480, so the scale drops to
  // 4096/2240, about 1.83, and the result is 3657x4096 with clamped set.
  const openxr::EyeSize size = openxr::ScaledEyeSize(
      std::max(configured[0].recommendedImageRectWidth, configured[1].recommendedImageRectWidth),
      std::max(configured[0].recommendedImageRectHeight, configured[1].recommendedImageRectHeight),
      std::min(configured[0].maxImageRectWidth, configured[1].maxImageRectWidth),
      std::min(configured[0].maxImageRectHeight, configured[1].maxImageRectHeight), scale);
  width_ = size.width;
  height_ = size.height;
  // Even at scale 1 a side can be held back, when one eye's recommended side is above the other's
  // maximum. The user's setting is not the cause then, so the message is left out.
  if (size.clamped && scale != 1.0)
    platform::Log("openxr", platform::LogLevel::Note,
                  "VELL_XR_EYE_SCALE=%g asks for more than the runtime's largest eye images; using %ux%u", scale,
                  width_, height_);

  uint32_t modes = 0;
  // An empty list fails here as well, because offered[0] below needs an entry.
  if (!Check(xrEnumerateEnvironmentBlendModes(instance_, system_, kViewType, 0, &modes, nullptr),
             "xrEnumerateEnvironmentBlendModes") ||
      modes == 0)
    return false;
  std::vector<XrEnvironmentBlendMode> offered(modes);
  if (!Check(xrEnumerateEnvironmentBlendModes(instance_, system_, kViewType, modes, &modes, offered.data()),
             "xrEnumerateEnvironmentBlendModes"))
    return false;
  // The show is a whole world: opaque where offered, else the runtime's first.
  const bool opaque = std::find(offered.begin(), offered.end(), XR_ENVIRONMENT_BLEND_MODE_OPAQUE) != offered.end();
  // OpenXR has the runtime list its modes in its order of preference, so the first is the one it
  // likes best.
  blendMode_ = opaque ? XR_ENVIRONMENT_BLEND_MODE_OPAQUE : offered[0];
  return true;
}

bool OpenXrSession::Create() {
  if (instance_ == XR_NULL_HANDLE) return false;
  gpu::VulkanHandles handles;
  if (!gpu::GetVulkanHandles(device_.GetDevice(), &handles)) {
    platform::Log("openxr", platform::LogLevel::Error, "there is no GPU device to share with the runtime");
    return false;
  }
  // The session takes the device and queue from this structure through create.next, so it must
  // live until xrCreateSession returns.
  XrGraphicsBindingVulkan2KHR binding{XR_TYPE_GRAPHICS_BINDING_VULKAN2_KHR};
  binding.instance = handles.instance;
  binding.physicalDevice = handles.physical;
  binding.device = handles.device;
  binding.queueFamilyIndex = handles.queueFamily;
  binding.queueIndex = handles.queueIndex;
  XrSessionCreateInfo create{XR_TYPE_SESSION_CREATE_INFO};
  create.next = &binding;
  create.systemId = system_;
  if (!Check(xrCreateSession(instance_, &create, &session_), "xrCreateSession")) {
    // A null session_ keeps BeginFrame idle and tells Shutdown that there is nothing to destroy.
    session_ = XR_NULL_HANDLE;
    return false;
  }
  if (!PickSpace()) return false;

  uint32_t count = 0;
  if (!Check(xrEnumerateSwapchainFormats(session_, 0, &count, nullptr), "xrEnumerateSwapchainFormats")) return false;
  std::vector<int64_t> formats(count);
  if (!Check(xrEnumerateSwapchainFormats(session_, count, &count, formats.data()), "xrEnumerateSwapchainFormats"))
    return false;
  // There is no second choice of colour format: without this one Create fails.
  if (std::find(formats.begin(), formats.end(), openxr::kEyeImageFormat) == formats.end()) {
    platform::Log("openxr", platform::LogLevel::Error, "the runtime offers no R8G8B8A8 sRGB swapchain format");
    return false;
  }
  openxr::EyeImages::Desc desc;
  desc.width = width_;
  desc.height = height_;
  // Drawing straight into the runtime's image relies on the named view formats, hence on both
  // extensions behind formatList_. The other path does without them at the price of a copy per
  // eye.
  desc.path = formatList_ ? openxr::ColourPath::ViewOfImage : openxr::ColourPath::CopyOfOwnImage;
  desc.depthFormat = PickDepthFormat(formats);
  // The first failure is kept in made and stops the loop from trying the next eye.
  XrResult made = XR_SUCCESS;
  for (openxr::EyeImages& eye : eyes_)
    if (XR_SUCCEEDED(made)) made = eye.Create(instance_, session_, device_.GetDevice(), desc);
  if (made == XR_ERROR_VALIDATION_FAILURE && desc.path == openxr::ColourPath::ViewOfImage) {
    // Something between us and the runtime does not take the named view
    // formats (the 1.0.20 validation layer knows no such structure there):
    // the eyes are drawn apart and copied instead.
    platform::Log("openxr", platform::LogLevel::Note,
                  "swapchains with named view formats were refused; the eye images are drawn apart and copied");
    // Both eyes are taken down, also one that was made, so that the two always share one path.
    for (openxr::EyeImages& eye : eyes_) eye.Destroy();
    desc.path = openxr::ColourPath::CopyOfOwnImage;
    // The loop below skips an eye while made holds a failure, so the refusal is cleared before the
    // second try.
    made = XR_SUCCESS;
    for (openxr::EyeImages& eye : eyes_)
      if (XR_SUCCEEDED(made)) made = eye.Create(instance_, session_, device_.GetDevice(), desc);
  }
  return XR_SUCCEEDED(made);
}

int64_t OpenXrSession::PickDepthFormat(const std::vector<int64_t>& formats) const {
  if (!depthLayers_) return 0;
  // The scene's depth is copied as it is, so the runtime must take its format.
  const int64_t scene = gpu::DepthImageFormat(device_.GetDevice());
  if (scene != VK_FORMAT_UNDEFINED && std::find(formats.begin(), formats.end(), scene) != formats.end()) return scene;
  // This costs only the depth: with 0 as the format Create goes on and the show runs with colour
  // alone.
  platform::Log("openxr", platform::LogLevel::Note,
                "the runtime takes no depth of the scene's format (%lld); it reprojects without depth",
                static_cast<long long>(scene));
  return 0;
}

// Needs the session. BeginFrame locates the views in space_ and EndFrame submits the layer in it,
// so the poses pass between them unconverted.
bool OpenXrSession::PickSpace() {
  uint32_t count = 0;
  if (!Check(xrEnumerateReferenceSpaces(session_, 0, &count, nullptr), "xrEnumerateReferenceSpaces")) return false;
  std::vector<XrReferenceSpaceType> types(count);
  if (!Check(xrEnumerateReferenceSpaces(session_, count, &count, types.data()), "xrEnumerateReferenceSpaces"))
    return false;
  // Floor level where the runtime knows the floor, as the other programs
  // track; eye level otherwise.
  const bool stage = std::find(types.begin(), types.end(), XR_REFERENCE_SPACE_TYPE_STAGE) != types.end();
  XrReferenceSpaceCreateInfo create{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
  create.referenceSpaceType = stage ? XR_REFERENCE_SPACE_TYPE_STAGE : XR_REFERENCE_SPACE_TYPE_LOCAL;
  // The zeroed pose has no valid rotation, and the runtime would refuse the space; w = 1 makes it
  // the identity, which leaves the space's origin where the runtime has it.
  create.poseInReferenceSpace.orientation.w = 1.0f;
  if (!Check(xrCreateReferenceSpace(session_, &create, &space_), "xrCreateReferenceSpace")) {
    space_ = XR_NULL_HANDLE;
    return false;
  }
  return true;
}

// Undoes things in the reverse of their making: open frame, eye images, space, session, instance.
// Handles are tested before and nulled after, so this can follow a Connect or Create that stopped
// half way, and the destructor can run it again. lifecycle_ is not reset: a finished session stays
// finished.
bool OpenXrSession::Shutdown() {
  if (frameBegun_ && session_) {
    for (openxr::EyeImages& eye : eyes_) eye.Release(device_.GetContext());
    // The owed frame is ended with no layers, but OpenXR still wants its display time and a blend
    // mode the system supports.
    XrFrameEndInfo end{XR_TYPE_FRAME_END_INFO};
    end.displayTime = displayTime_;
    end.environmentBlendMode = blendMode_;
    xrEndFrame(session_, &end);
  }
  frameBegun_ = false;
  drawing_ = false;
  for (openxr::EyeImages& eye : eyes_) eye.DropTextures();
  // Our views of the images go with the GPU's next completed submission; the
  // images themselves may go only after that.
  if (gpu::DeviceContext* context = device_.GetContext()) {
    // The context may still have an eye's view bound, so it is unbound before the flush.
    context->OMSetRenderTargets(0, nullptr, nullptr);
    context->Flush();
  }
  for (openxr::EyeImages& eye : eyes_) eye.Destroy();
  if (space_) xrDestroySpace(space_);
  space_ = XR_NULL_HANDLE;
  if (session_) xrDestroySession(session_);
  session_ = XR_NULL_HANDLE;
  if (instance_) xrDestroyInstance(instance_);
  instance_ = XR_NULL_HANDLE;
  system_ = XR_NULL_SYSTEM_ID;
  return true;
}

void OpenXrSession::GetEyeImageSize(uint32_t& outWidth, uint32_t& outHeight) {
  outWidth = width_;
  outHeight = height_;
}

void OpenXrSession::PollEvents() {
  if (!instance_) return;
  for (;;) {
    // A fresh buffer each time round: xrPollEvent needs the type set to the buffer's own, and the
    // last event wrote over it.
    XrEventDataBuffer event{XR_TYPE_EVENT_DATA_BUFFER};
    const XrResult result = xrPollEvent(instance_, &event);
    // An empty queue is a success code, so Check alone would let the loop run on.
    if (result == XR_EVENT_UNAVAILABLE || !Check(result, "xrPollEvent")) return;
    if (event.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) {
      // Event structures begin with the same type and next fields, so once the type is known the
      // buffer can be read as that event.
      OnStateChanged(reinterpret_cast<const XrEventDataSessionStateChanged&>(event).state);
    } else if (event.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING) {
      platform::Log("openxr", platform::LogLevel::Warning, "the runtime is going away; the show ends");
      lifecycle_.Finish();
    }
    if (lifecycle_.Finished()) return;
  }
}

// lifecycle_ chooses the step, this makes the runtime call for it, and then lifecycle_ is told
// what happened.
void OpenXrSession::OnStateChanged(XrSessionState state) {
  switch (lifecycle_.OnStateChanged(state)) {
    case SessionLifecycle::Step::BeginSession: {
      XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO};
      begin.primaryViewConfigurationType = kViewType;
      // If the runtime refuses to begin, lifecycle_ is not told that the session began.
      if (Check(xrBeginSession(session_, &begin), "xrBeginSession")) lifecycle_.SessionBegan();
      break;
    }
    case SessionLifecycle::Step::EndSession:
      // Whether we asked or the runtime decided, a stopping session is ended.
      Check(xrEndSession(session_), "xrEndSession");
      // Reported even when xrEndSession failed.
      lifecycle_.SessionEnded();
      break;
    case SessionLifecycle::Step::EndProgram:
      // The lifecycle has already finished itself at this step, so only the message is left to
      // give; an ordinary exit gets none.
      if (state == XR_SESSION_STATE_LOSS_PENDING)
        platform::Log("openxr", platform::LogLevel::Warning, "the headset was lost; the show ends");
      break;
    case SessionLifecycle::Step::Nothing:
      break;
  }
}

// False does not mean that no frame was begun: when the runtime wants no picture, or the views or
// images cannot be had, xrEndFrame is still owed. EndFrame must therefore follow whatever this
// returns.
bool OpenXrSession::BeginFrame() {
  drawing_ = false;
  // Events come first because they can begin or end the session, which decides whether there is a
  // frame to wait for.
  PollEvents();
  if (!session_ || !lifecycle_.Running()) {
    // No frames until the runtime runs the session: the events are looked at
    // again a little later rather than at once.
    std::this_thread::sleep_for(kIdlePoll);
    return false;
  }
  XrFrameWaitInfo wait{XR_TYPE_FRAME_WAIT_INFO};
  XrFrameState state{XR_TYPE_FRAME_STATE};
  // Blocks until the runtime wants the next frame started, which paces the whole loop.
  if (!Check(xrWaitFrame(session_, &wait, &state), "xrWaitFrame")) return false;
  XrFrameBeginInfo begin{XR_TYPE_FRAME_BEGIN_INFO};
  if (!Check(xrBeginFrame(session_, &begin), "xrBeginFrame")) return false;
  frameBegun_ = true;
  // The views are located for this time and the frame is ended with it, so the poses match the
  // moment the picture is shown.
  displayTime_ = state.predictedDisplayTime;
  if (!state.shouldRender) return false;

  XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
  locate.viewConfigurationType = kViewType;
  locate.displayTime = displayTime_;
  locate.space = space_;
  XrViewState viewState{XR_TYPE_VIEW_STATE};
  uint32_t located = 0;
  // Located apart from views_, so a failed or untracked frame leaves the last good views in place
  // for GetEyeView.
  XrView fresh[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
  if (!Check(xrLocateViews(session_, &locate, &viewState, 2, &located, fresh), "xrLocateViews") || located != 2)
    return false;
  // Without a tracked orientation there is no picture to show this frame.
  if (!(viewState.viewStateFlags & XR_VIEW_STATE_ORIENTATION_VALID_BIT)) return false;
  views_[0] = fresh[0];
  views_[1] = fresh[1];
  for (openxr::EyeImages& eye : eyes_) {
    if (!eye.Acquire()) {
      // One eye alone is no picture: if the second cannot be acquired, the first goes back too,
      // and the frame ends with no layer.
      for (openxr::EyeImages& other : eyes_) other.Release(device_.GetContext());
      return false;
    }
  }
  drawing_ = true;
  return true;
}

gpu::RenderTargetView* OpenXrSession::CurrentView(int eye) {
  if (!drawing_ || (eye != 0 && eye != 1)) return nullptr;
  return eyes_[eye].Target();
}

void OpenXrSession::GetEyeView(int eye, headset::EyePose& pose, headset::EyeFov& fov) {
  static constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Every call during a drawn frame clears the image, so it has to come before the eye is drawn; a
  // later call would wipe the picture.
  if (gpu::RenderTargetView* view = CurrentView(eye); view && device_.GetContext())
    device_.GetContext()->ClearRenderTargetView(view, kClear);
  // The pose is given outside a drawn frame too, from the last located views. Any index other than
  // 1 reads view 0.
  const XrView& located = views_[eye == 1 ? 1 : 0];
  pose = headset::MakeEyePose(located.pose.orientation, located.pose.position);
  fov = openxr::FovTangents(located.fov);
}

EyeData OpenXrSession::GetEyeData(int eye, float nearPlane, float farPlane) {
  // One pair of planes serves both eyes, and the last call wins; EndFrame passes them on with the
  // depth.
  nearPlane_ = nearPlane;
  farPlane_ = farPlane;
  PoseAndFov data;
  GetEyeView(eye, data.pose, data.fov);
  return data;
}

// Outside a drawn frame the view is null, though the size is still filled in.
render::DrawTarget OpenXrSession::SetEyeTarget(int eye) { return {CurrentView(eye), width_, height_}; }

void OpenXrSession::SubmitEyeDepth(int eye, gpu::Texture2D* depth) {
  // This has to come before CommitEye, which hands the eye's images back.
  if (drawing_ && (eye == 0 || eye == 1)) eyes_[eye].CopyDepth(device_.GetContext(), depth);
}

void OpenXrSession::CommitEye(int eye) {
  if (eye != 0 && eye != 1) return;
  // The mirror's copy is recorded while the picture is still ours.
  device_.ShowEyeOnMirror(eye, eyes_[eye].Picture(), width_, height_);
  eyes_[eye].Release(device_.GetContext());
}

bool OpenXrSession::EndFrame() {
  // With no frame owed there is nothing to end, so this may be called after any BeginFrame.
  if (!frameBegun_) return false;
  // Depth goes with the views only when both eyes' depth was copied.
  const bool depth = eyes_[0].DepthCopied() && eyes_[1].DepthCopied();
  // The runtime shows the images last released, so they go back before xrEndFrame. This also
  // covers an eye that was drawn but not committed.
  for (openxr::EyeImages& eye : eyes_) eye.Release(device_.GetContext());
  XrCompositionLayerProjectionView projected[2] = {{XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW},
                                                   {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW}};
  XrCompositionLayerDepthInfoKHR depths[2] = {{XR_TYPE_COMPOSITION_LAYER_DEPTH_INFO_KHR},
                                              {XR_TYPE_COMPOSITION_LAYER_DEPTH_INFO_KHR}};
  const XrRect2Di whole = {{0, 0}, {int32_t(width_), int32_t(height_)}};
  for (int eye = 0; eye < 2; ++eye) {
    // The compositor reprojects from the pose and field of view the picture was drawn with, so
    // these are the views located in BeginFrame, not newer ones.
    projected[eye].pose = views_[eye].pose;
    projected[eye].fov = views_[eye].fov;
    projected[eye].subImage.swapchain = eyes_[eye].ColourSwapchain();
    projected[eye].subImage.imageRect = whole;
    // Each eye has a swapchain of its own, so its picture is in the first layer.
    projected[eye].subImage.imageArrayIndex = 0;
    if (!depth) continue;
    // The scene's depth as its projection made it: 0 at the near plane, 1 at the far.
    depths[eye].subImage.swapchain = eyes_[eye].DepthSwapchain();
    depths[eye].subImage.imageRect = whole;
    depths[eye].minDepth = 0.0f;
    depths[eye].maxDepth = 1.0f;
    depths[eye].nearZ = nearPlane_;
    depths[eye].farZ = farPlane_;
    // The depth is chained by address; depths and projected must both outlive the xrEndFrame call
    // below.
    projected[eye].next = &depths[eye];
  }
  XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
  layer.space = space_;
  layer.viewCount = 2;
  layer.views = projected;
  const XrCompositionLayerBaseHeader* layers[1] = {reinterpret_cast<const XrCompositionLayerBaseHeader*>(&layer)};
  XrFrameEndInfo end{XR_TYPE_FRAME_END_INFO};
  end.displayTime = displayTime_;
  end.environmentBlendMode = blendMode_;
  // A frame the runtime did not want drawn is ended with no layer.
  end.layerCount = drawing_ ? 1 : 0;
  end.layers = drawing_ ? layers : nullptr;
  // Cleared before the call, so Shutdown does not end the same frame again if it fails.
  frameBegun_ = false;
  drawing_ = false;
  return Check(xrEndFrame(session_, &end), "xrEndFrame");
}

// A quit while the session runs still returns true until the runtime has wound it down. With no
// running session RequestExit finishes at once, and this same call returns false.
bool OpenXrSession::ShowGoesOn(bool quitRequested) {
  if (quitRequested) RequestExit();
  return !Finished();
}

// The runtime answers with state changes, stopping and then exiting, which are read in BeginFrame,
// so frames must go on being called after this. A request that fails finishes the show directly.
void OpenXrSession::RequestExit() {
  if (exitRequested_ || lifecycle_.Finished()) return;
  // A quit that stays set is passed in again each frame; the runtime is asked only once.
  exitRequested_ = true;
  // Outside a running session there is nothing for the runtime to wind down.
  if (!session_ || !lifecycle_.Running() || !Check(xrRequestExitSession(session_), "xrRequestExitSession"))
    lifecycle_.Finish();
}

}  // namespace headset

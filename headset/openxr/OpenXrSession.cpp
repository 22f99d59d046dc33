#include "headset/openxr/OpenXrSession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device/RenderDevice.h"
#include "headset/openxr/EyeSize.h"
#include "headset/openxr/RuntimeSearch.h"
#include "headset/openxr/XrViews.h"
#include "gpu/VulkanInterop.h"
#include "platform/Log.h"

namespace headset {

namespace {

constexpr XrViewConfigurationType kViewType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
// The GPU layer is written against Vulkan 1.3.
constexpr XrVersion kVulkanVersion = XR_MAKE_VERSION(1, 3, 0);
// Acquired OpenXR Vulkan images are in this layout and go back in it.
constexpr VkImageLayout kEyeImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
// The runtime reads the images as sRGB; the program stores its values
// unchanged through a UNORM view, as demo_ovr's eye images are stored, so the
// headset applies the display gamma once.
constexpr int64_t kEyeImageFormat = VK_FORMAT_R8G8B8A8_SRGB;

}  // namespace

OpenXrSession::OpenXrSession(device::RenderDevice& device) : HeadsetSession(device) {
  for (XrView& view : views_) {
    view.type = XR_TYPE_VIEW;
    view.pose.orientation.w = 1.0f;
  }
}

OpenXrSession::~OpenXrSession() { Shutdown(); }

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
  std::vector<XrExtensionProperties> extensions(count, {XR_TYPE_EXTENSION_PROPERTIES});
  if (!Check(xrEnumerateInstanceExtensionProperties(nullptr, count, &count, extensions.data()),
             "xrEnumerateInstanceExtensionProperties"))
    return false;
  const bool vulkanEnable2 = std::any_of(extensions.begin(), extensions.begin() + count, [](const auto& e) {
    return std::strcmp(e.extensionName, XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME) == 0;
  });
  if (!vulkanEnable2) {
    platform::Log("openxr", platform::LogLevel::Error, "the runtime does not offer %s",
                  XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME);
    return false;
  }

  const char* enabled[] = {XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME};
  XrInstanceCreateInfo create{XR_TYPE_INSTANCE_CREATE_INFO};
  std::snprintf(create.applicationInfo.applicationName, XR_MAX_APPLICATION_NAME_SIZE, "Vell");
  std::snprintf(create.applicationInfo.engineName, XR_MAX_ENGINE_NAME_SIZE, "Vell");
  create.applicationInfo.applicationVersion = 1;
  create.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
  create.enabledExtensionCount = 1;
  create.enabledExtensionNames = enabled;
  if (!Check(xrCreateInstance(&create, &instance_), "xrCreateInstance")) {
    instance_ = XR_NULL_HANDLE;
    return false;
  }
  XrInstanceProperties properties{XR_TYPE_INSTANCE_PROPERTIES};
  if (Check(xrGetInstanceProperties(instance_, &properties), "xrGetInstanceProperties")) {
    platform::Log("openxr", platform::LogLevel::Note, "runtime \"%s\" version %u.%u.%u", properties.runtimeName,
                  unsigned(XR_VERSION_MAJOR(properties.runtimeVersion)),
                  unsigned(XR_VERSION_MINOR(properties.runtimeVersion)),
                  unsigned(XR_VERSION_PATCH(properties.runtimeVersion)));
  }

  XrSystemGetInfo systemInfo{XR_TYPE_SYSTEM_GET_INFO};
  systemInfo.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  const XrResult found = xrGetSystem(instance_, &systemInfo, &system_);
  if (found == XR_ERROR_FORM_FACTOR_UNAVAILABLE) {
    platform::Log("openxr", platform::LogLevel::Error, "no headset is connected (XR_ERROR_FORM_FACTOR_UNAVAILABLE)");
    return false;
  }
  if (!Check(found, "xrGetSystem")) return false;

  if (!vulkan_.Load(instance_, system_)) return false;
  XrGraphicsRequirementsVulkan2KHR requirements{XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN2_KHR};
  if (!Check(vulkan_.GraphicsRequirements(&requirements), "xrGetVulkanGraphicsRequirements2KHR")) return false;
  if (requirements.minApiVersionSupported > kVulkanVersion) {
    platform::Log("openxr", platform::LogLevel::Error,
                  "the runtime needs Vulkan %u.%u or newer; the GPU layer uses 1.3",
                  unsigned(XR_VERSION_MAJOR(requirements.minApiVersionSupported)),
                  unsigned(XR_VERSION_MINOR(requirements.minApiVersionSupported)));
    return false;
  }
  return PickViews();
}

bool OpenXrSession::PickViews() {
  uint32_t count = 0;
  if (!Check(xrEnumerateViewConfigurationViews(instance_, system_, kViewType, 0, &count, nullptr),
             "xrEnumerateViewConfigurationViews"))
    return false;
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
  const openxr::EyeSize size = openxr::ScaledEyeSize(
      std::max(configured[0].recommendedImageRectWidth, configured[1].recommendedImageRectWidth),
      std::max(configured[0].recommendedImageRectHeight, configured[1].recommendedImageRectHeight),
      std::min(configured[0].maxImageRectWidth, configured[1].maxImageRectWidth),
      std::min(configured[0].maxImageRectHeight, configured[1].maxImageRectHeight), scale);
  width_ = size.width;
  height_ = size.height;
  if (size.clamped && scale != 1.0)
    platform::Log("openxr", platform::LogLevel::Note,
                  "VELL_XR_EYE_SCALE=%g asks for more than the runtime's largest eye images; using %ux%u", scale,
                  width_, height_);

  uint32_t modes = 0;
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
    session_ = XR_NULL_HANDLE;
    return false;
  }
  if (!PickSpace()) return false;

  uint32_t count = 0;
  if (!Check(xrEnumerateSwapchainFormats(session_, 0, &count, nullptr), "xrEnumerateSwapchainFormats")) return false;
  std::vector<int64_t> formats(count);
  if (!Check(xrEnumerateSwapchainFormats(session_, count, &count, formats.data()), "xrEnumerateSwapchainFormats"))
    return false;
  if (std::find(formats.begin(), formats.end(), kEyeImageFormat) == formats.end()) {
    platform::Log("openxr", platform::LogLevel::Error, "the runtime offers no R8G8B8A8 sRGB swapchain format");
    return false;
  }
  for (EyeChain& chain : eyes_)
    if (!CreateEyeChain(chain, kEyeImageFormat)) return false;
  return true;
}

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
  create.poseInReferenceSpace.orientation.w = 1.0f;
  if (!Check(xrCreateReferenceSpace(session_, &create, &space_), "xrCreateReferenceSpace")) {
    space_ = XR_NULL_HANDLE;
    return false;
  }
  return true;
}

bool OpenXrSession::CreateEyeChain(EyeChain& chain, int64_t format) {
  XrSwapchainCreateInfo create{XR_TYPE_SWAPCHAIN_CREATE_INFO};
  // Mutable format lets a UNORM view write into the sRGB image.
  create.usageFlags =
      XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_SAMPLED_BIT | XR_SWAPCHAIN_USAGE_MUTABLE_FORMAT_BIT;
  create.format = format;
  create.sampleCount = 1;
  create.width = width_;
  create.height = height_;
  create.faceCount = 1;
  create.arraySize = 1;
  create.mipCount = 1;
  if (!Check(xrCreateSwapchain(session_, &create, &chain.swapchain), "xrCreateSwapchain")) {
    chain.swapchain = XR_NULL_HANDLE;
    return false;
  }
  uint32_t count = 0;
  if (!Check(xrEnumerateSwapchainImages(chain.swapchain, 0, &count, nullptr), "xrEnumerateSwapchainImages"))
    return false;
  // The view list has room for kMaxImages; a longer chain could not be drawn
  // into whole, so it is refused rather than written past the list.
  if (count == 0 || count > EyeChain::kMaxImages) {
    platform::Log("openxr", platform::LogLevel::Error,
                  "a swapchain of %u images is more than the %u this program holds", count, EyeChain::kMaxImages);
    return false;
  }
  XrSwapchainImageVulkan2KHR images[EyeChain::kMaxImages];
  for (auto& image : images) image = {XR_TYPE_SWAPCHAIN_IMAGE_VULKAN2_KHR};
  if (!Check(xrEnumerateSwapchainImages(chain.swapchain, count, &count,
                                        reinterpret_cast<XrSwapchainImageBaseHeader*>(images)),
             "xrEnumerateSwapchainImages"))
    return false;
  gpu::RenderTargetViewDesc viewDesc;
  viewDesc.Format = gpu::kFormatR8G8B8A8Unorm;
  for (uint32_t i = 0; i < count; ++i) {
    gpu::WrapImage(device_.GetDevice(), images[i].image, static_cast<VkFormat>(format), gpu::kFormatR8G8B8A8Typeless,
                   width_, height_, kEyeImageLayout, chain.textures[i].Put());
    if (chain.textures[i])
      device_.GetDevice()->CreateRenderTargetView(chain.textures[i].get(), &viewDesc, chain.views[i].Put());
    chain.count = i + 1;
    if (!chain.views[i]) {
      platform::Log("openxr", platform::LogLevel::Error, "cannot draw into the runtime's swapchain image %u", i);
      return false;
    }
  }
  return true;
}

bool OpenXrSession::Shutdown() {
  if (frameBegun_ && session_) {
    for (EyeChain& chain : eyes_) ReleaseEye(chain);
    XrFrameEndInfo end{XR_TYPE_FRAME_END_INFO};
    end.displayTime = displayTime_;
    end.environmentBlendMode = blendMode_;
    xrEndFrame(session_, &end);
  }
  frameBegun_ = false;
  drawing_ = false;
  for (EyeChain& chain : eyes_) {
    for (uint32_t i = 0; i < chain.count; ++i) {
      chain.views[i].Reset();
      chain.textures[i].Reset();
    }
    chain.count = 0;
  }
  // Our views of the images go with the GPU's next completed submission; the
  // images themselves may go only after that.
  if (gpu::DeviceContext* context = device_.GetContext()) {
    context->OMSetRenderTargets(0, nullptr, nullptr);
    context->Flush();
  }
  for (EyeChain& chain : eyes_) {
    if (chain.swapchain) xrDestroySwapchain(chain.swapchain);
    chain = EyeChain{};
  }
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
    XrEventDataBuffer event{XR_TYPE_EVENT_DATA_BUFFER};
    const XrResult result = xrPollEvent(instance_, &event);
    if (result == XR_EVENT_UNAVAILABLE || !Check(result, "xrPollEvent")) return;
    if (event.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) {
      OnStateChanged(reinterpret_cast<const XrEventDataSessionStateChanged&>(event).state);
    } else if (event.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING) {
      platform::Log("openxr", platform::LogLevel::Warning, "the runtime is going away; the show ends");
      lifecycle_.Finish();
    }
    if (lifecycle_.Finished()) return;
  }
}

void OpenXrSession::OnStateChanged(XrSessionState state) {
  switch (lifecycle_.OnStateChanged(state)) {
    case SessionLifecycle::Step::BeginSession: {
      XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO};
      begin.primaryViewConfigurationType = kViewType;
      if (Check(xrBeginSession(session_, &begin), "xrBeginSession")) lifecycle_.SessionBegan();
      break;
    }
    case SessionLifecycle::Step::EndSession:
      // Whether we asked or the runtime decided, a stopping session is ended.
      Check(xrEndSession(session_), "xrEndSession");
      lifecycle_.SessionEnded();
      break;
    case SessionLifecycle::Step::EndProgram:
      if (state == XR_SESSION_STATE_LOSS_PENDING)
        platform::Log("openxr", platform::LogLevel::Warning, "the headset was lost; the show ends");
      break;
    case SessionLifecycle::Step::Nothing:
      break;
  }
}

bool OpenXrSession::BeginFrame() {
  drawing_ = false;
  PollEvents();
  if (!session_ || !lifecycle_.Running()) return false;
  XrFrameWaitInfo wait{XR_TYPE_FRAME_WAIT_INFO};
  XrFrameState state{XR_TYPE_FRAME_STATE};
  if (!Check(xrWaitFrame(session_, &wait, &state), "xrWaitFrame")) return false;
  XrFrameBeginInfo begin{XR_TYPE_FRAME_BEGIN_INFO};
  if (!Check(xrBeginFrame(session_, &begin), "xrBeginFrame")) return false;
  frameBegun_ = true;
  displayTime_ = state.predictedDisplayTime;
  if (!state.shouldRender) return false;

  XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
  locate.viewConfigurationType = kViewType;
  locate.displayTime = displayTime_;
  locate.space = space_;
  XrViewState viewState{XR_TYPE_VIEW_STATE};
  uint32_t located = 0;
  XrView fresh[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
  if (!Check(xrLocateViews(session_, &locate, &viewState, 2, &located, fresh), "xrLocateViews") || located != 2)
    return false;
  // Without a tracked orientation there is no picture to show this frame.
  if (!(viewState.viewStateFlags & XR_VIEW_STATE_ORIENTATION_VALID_BIT)) return false;
  views_[0] = fresh[0];
  views_[1] = fresh[1];
  for (EyeChain& chain : eyes_) {
    if (!AcquireEye(chain)) {
      for (EyeChain& other : eyes_) ReleaseEye(other);
      return false;
    }
  }
  drawing_ = true;
  return true;
}

bool OpenXrSession::AcquireEye(EyeChain& chain) {
  XrSwapchainImageAcquireInfo acquire{XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO};
  uint32_t index = 0;
  if (!Check(xrAcquireSwapchainImage(chain.swapchain, &acquire, &index), "xrAcquireSwapchainImage")) return false;
  chain.acquired = true;
  chain.current = index;
  XrSwapchainImageWaitInfo wait{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
  wait.timeout = XR_INFINITE_DURATION;
  return Check(xrWaitSwapchainImage(chain.swapchain, &wait), "xrWaitSwapchainImage") && index < chain.count;
}

void OpenXrSession::ReleaseEye(EyeChain& chain) {
  if (!chain.acquired) return;
  // The runtime reads the image once released: our drawing must be done and
  // the image back in the layout it was handed out in.
  if (chain.current < chain.count)
    gpu::ReturnImage(device_.GetContext(), chain.textures[chain.current].get(), kEyeImageLayout);
  XrSwapchainImageReleaseInfo release{XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO};
  Check(xrReleaseSwapchainImage(chain.swapchain, &release), "xrReleaseSwapchainImage");
  chain.acquired = false;
}

gpu::RenderTargetView* OpenXrSession::CurrentView(int eye) {
  if (!drawing_ || (eye != 0 && eye != 1)) return nullptr;
  const EyeChain& chain = eyes_[eye];
  return chain.acquired && chain.current < chain.count ? chain.views[chain.current].get() : nullptr;
}

void OpenXrSession::GetEyeView(int eye, headset::EyePose& pose, headset::EyeFov& fov) {
  static constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (gpu::RenderTargetView* view = CurrentView(eye); view && device_.GetContext())
    device_.GetContext()->ClearRenderTargetView(view, kClear);
  const XrView& located = views_[eye == 1 ? 1 : 0];
  pose = headset::MakeEyePose(located.pose.orientation, located.pose.position);
  fov = openxr::FovTangents(located.fov);
}

EyeData OpenXrSession::GetEyeData(int eye, float, float) {
  PoseAndFov data;
  GetEyeView(eye, data.pose, data.fov);
  return data;
}

render::DrawTarget OpenXrSession::SetEyeTarget(int eye) { return {CurrentView(eye), width_, height_}; }

void OpenXrSession::CommitEye(int eye) {
  if (eye == 0 || eye == 1) ReleaseEye(eyes_[eye]);
}

bool OpenXrSession::EndFrame() {
  if (!frameBegun_) return false;
  for (EyeChain& chain : eyes_) ReleaseEye(chain);
  XrCompositionLayerProjectionView projected[2] = {{XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW},
                                                   {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW}};
  for (int eye = 0; eye < 2; ++eye) {
    projected[eye].pose = views_[eye].pose;
    projected[eye].fov = views_[eye].fov;
    projected[eye].subImage.swapchain = eyes_[eye].swapchain;
    projected[eye].subImage.imageRect = {{0, 0}, {int32_t(width_), int32_t(height_)}};
    projected[eye].subImage.imageArrayIndex = 0;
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
  frameBegun_ = false;
  drawing_ = false;
  return Check(xrEndFrame(session_, &end), "xrEndFrame");
}

bool OpenXrSession::ShowGoesOn(bool quitRequested) {
  if (quitRequested) RequestExit();
  return !Finished();
}

void OpenXrSession::RequestExit() {
  if (exitRequested_ || lifecycle_.Finished()) return;
  exitRequested_ = true;
  // Outside a running session there is nothing for the runtime to wind down.
  if (!session_ || !lifecycle_.Running() || !Check(xrRequestExitSession(session_), "xrRequestExitSession"))
    lifecycle_.Finish();
}

}  // namespace headset

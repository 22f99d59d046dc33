/*
 * Drives an OpenXR runtime from the application's side, with a real Vulkan device, so that tests
 * can check its results and the validation messages it causes. UseRuntime sets up the environment
 * first; Start then builds the chain of OpenXR instance, Vulkan instance and device, session and
 * local space, each step using handles left in members by the one before. A test then polls for
 * session states, begins the session and creates swapchains. For each frame it acquires, writes
 * and releases an image per chain and hands the chains to Frame, which submits them as one stereo
 * projection layer. Validation warnings and errors collect in the client as it runs, and the
 * destructor takes everything down.
 */
#include "platform/os/Environment.h"
#include "tests/openxr-runtime/XrTestClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace xrtest {

// Has to run before CreateInstance, because the OpenXR loader looks at XR_RUNTIME_JSON when it
// searches for the runtime to load. The variables belong to the whole process, so every test needs
// its own call to start from a known state.
void UseRuntime(const std::vector<std::pair<std::string, std::string>>& settings) {
  platform::os::SetEnvironment("XR_RUNTIME_JSON", VELL_OPENXR_MANIFEST);
  // A headless run: no preview window, small eyes, nothing else left over
  // from an earlier test.
  platform::os::SetEnvironment("VELL_HMD_PREVIEW", "0");
  platform::os::SetEnvironment("VELL_HMD_EYE", "32x24");
  for (const char* name : {"VELL_HMD", "VELL_HMD_DUMP", "VELL_HMD_DUMP_EVERY", "VELL_HMD_EXIT_AFTER", "VELL_HMD_LOOK",
                           "VELL_HMD_XR_EXTENSIONS", "VELL_HMD_STRICT_SWAPCHAIN"})
    platform::os::UnsetEnvironment(name);
  // Applied last, because a test may name one of the variables unset above; in the other order its
  // value would be removed again.
  for (auto& [name, value] : settings) platform::os::SetEnvironment(name, value);
}

// Copes with a client whose setup stopped halfway, since each handle is tested before use. The
// order matters: the GPU goes idle first, then the runtime lets go of its session while the Vulkan
// device it was given still exists, and then the pool goes before its device. The messenger
// outlives the device so that validation messages raised during teardown still reach the callback.
XrTestClient::~XrTestClient() {
  if (device) vkDeviceWaitIdle(device);
  if (instance) xrDestroyInstance(instance);  // takes the session, spaces and swapchains with it
  if (pool_) vkDestroyCommandPool(device, pool_, nullptr);
  if (device) vkDestroyDevice(device, nullptr);
  if (messenger_) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(vkInstance, "vkDestroyDebugUtilsMessengerEXT"));
    destroy(vkInstance, messenger_, nullptr);
  }
  if (vkInstance) vkDestroyInstance(vkInstance, nullptr);
}

// Puts the Vulkan binding extension ahead of the caller's list, so two extra names give a count of
// 3. The system id is fetched here too because CreateVulkan and CreateSession both pass it on; a
// failure of either call is returned as it is.
XrResult XrTestClient::CreateInstance(const std::vector<const char*>& extensions) {
  std::vector<const char*> names = {XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME};
  names.insert(names.end(), extensions.begin(), extensions.end());
  XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
  // The name takes 20 bytes with its terminator, well inside the fixed 128-byte field. A longer
  // name has to stay within that limit, as strcpy does not check it.
  std::strcpy(info.applicationInfo.applicationName, "openxr-runtime-test");
  info.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
  info.enabledExtensionCount = static_cast<uint32_t>(names.size());
  info.enabledExtensionNames = names.data();
  if (XrResult r = xrCreateInstance(&info, &instance); r != XR_SUCCESS) return r;
  XrSystemGetInfo systemInfo{XR_TYPE_SYSTEM_GET_INFO};
  systemInfo.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  return xrGetSystem(instance, &systemInfo, &system);
}

VKAPI_ATTR VkBool32 VKAPI_CALL XrTestClient::OnVulkanMessage(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                             VkDebugUtilsMessageTypeFlagsEXT,
                                                             const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                             void* self) {
  // The user pointer is the client registered in CreateVulkan. A null text is stored as "?", so
  // the message still adds an entry to the list.
  static_cast<XrTestClient*>(self)->vulkanMessages_.push_back(data->pMessage ? data->pMessage : "?");
  // VK_FALSE lets the Vulkan call that raised the message carry on; VK_TRUE would make it abort.
  return VK_FALSE;
}

// Creates the Vulkan objects through the runtime instead of calling Vulkan directly, so the
// runtime can add the layers and extensions it needs itself. Needs the instance and system from
// CreateInstance. OpenXR demands the requirements query before a session is created; passing false
// skips it, so a test can see how the runtime responds. The version range it returns is not read.
XrResult XrTestClient::CreateVulkan(bool queryRequirements) {
  if (queryRequirements) {
    XrGraphicsRequirementsVulkan2KHR requirements{XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN2_KHR};
    auto get = Function<PFN_xrGetVulkanGraphicsRequirements2KHR>("xrGetVulkanGraphicsRequirements2KHR");
    if (XrResult r = get(instance, system, &requirements); r != XR_SUCCESS) return r;
  }
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.apiVersion = VK_API_VERSION_1_2;
  const char* layers[] = {"VK_LAYER_KHRONOS_validation"};
  const char* extensions[] = {VK_EXT_DEBUG_UTILS_EXTENSION_NAME};
  VkInstanceCreateInfo vkInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  vkInfo.pApplicationInfo = &app;
  vkInfo.enabledLayerCount = 1;
  vkInfo.ppEnabledLayerNames = layers;
  vkInfo.enabledExtensionCount = 1;
  vkInfo.ppEnabledExtensionNames = extensions;
  XrVulkanInstanceCreateInfoKHR info{XR_TYPE_VULKAN_INSTANCE_CREATE_INFO_KHR};
  info.systemId = system;
  info.pfnGetInstanceProcAddr = &vkGetInstanceProcAddr;
  info.vulkanCreateInfo = &vkInfo;
  VkResult vkResult = VK_SUCCESS;
  auto createInstance = Function<PFN_xrCreateVulkanInstanceKHR>("xrCreateVulkanInstanceKHR");
  if (XrResult r = createInstance(instance, &info, &vkInstance, &vkResult); r != XR_SUCCESS) return r;

  // Created after the Vulkan instance, so messages from creating that instance are not recorded.
  // Information and verbose messages are filtered out, which means an entry in the list is at
  // least a warning.
  VkDebugUtilsMessengerCreateInfoEXT messengerInfo{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  messengerInfo.messageSeverity =
      VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
  messengerInfo.pfnUserCallback = &OnVulkanMessage;
  // The messenger keeps this raw address, so the client must stay where it is in memory for as
  // long as the messenger exists.
  messengerInfo.pUserData = this;
  auto createMessenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
      vkGetInstanceProcAddr(vkInstance, "vkCreateDebugUtilsMessengerEXT"));
  if (createMessenger) createMessenger(vkInstance, &messengerInfo, nullptr, &messenger_);

  XrVulkanGraphicsDeviceGetInfoKHR deviceInfo{XR_TYPE_VULKAN_GRAPHICS_DEVICE_GET_INFO_KHR};
  deviceInfo.systemId = system;
  deviceInfo.vulkanInstance = vkInstance;
  auto getDevice = Function<PFN_xrGetVulkanGraphicsDevice2KHR>("xrGetVulkanGraphicsDevice2KHR");
  // The runtime picks the GPU, and the session must later be bound to this same one.
  if (XrResult r = getDevice(instance, &deviceInfo, &physicalDevice); r != XR_SUCCESS) return r;

  float priority = 1.0f;
  VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  // The family index is used as it stands, without a lookup here. The device, the command pool and
  // the session binding must all agree on it.
  queueInfo.queueFamilyIndex = queueFamily;
  queueInfo.queueCount = 1;
  queueInfo.pQueuePriorities = &priority;
  VkDeviceCreateInfo vkDeviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  vkDeviceInfo.queueCreateInfoCount = 1;
  vkDeviceInfo.pQueueCreateInfos = &queueInfo;
  XrVulkanDeviceCreateInfoKHR createInfo{XR_TYPE_VULKAN_DEVICE_CREATE_INFO_KHR};
  createInfo.systemId = system;
  createInfo.pfnGetInstanceProcAddr = &vkGetInstanceProcAddr;
  createInfo.vulkanPhysicalDevice = physicalDevice;
  createInfo.vulkanCreateInfo = &vkDeviceInfo;
  auto createDevice = Function<PFN_xrCreateVulkanDeviceKHR>("xrCreateVulkanDeviceKHR");
  if (XrResult r = createDevice(instance, &createInfo, &device, &vkResult); r != XR_SUCCESS) return r;
  // Queue 0 is the one queue requested above, and CreateSession names the same index, so client
  // and runtime share it.
  vkGetDeviceQueue(device, queueFamily, 0, &queue);
  VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  poolInfo.queueFamilyIndex = queueFamily;
  vkCreateCommandPool(device, &poolInfo, nullptr, &pool_);
  return XR_SUCCESS;
}

// Needs the handles from CreateVulkan. The binding hangs off the next pointer and is a local,
// which is enough because the runtime reads it during the call.
XrResult XrTestClient::CreateSession() {
  XrGraphicsBindingVulkan2KHR binding{XR_TYPE_GRAPHICS_BINDING_VULKAN2_KHR};
  binding.instance = vkInstance;
  binding.physicalDevice = physicalDevice;
  binding.device = device;
  binding.queueFamilyIndex = queueFamily;
  binding.queueIndex = 0;
  XrSessionCreateInfo info{XR_TYPE_SESSION_CREATE_INFO};
  info.next = &binding;
  info.systemId = system;
  return xrCreateSession(instance, &info, &session);
}

// Stops at the first step that fails, since later steps would use null handles. A failed ASSERT
// returns from this function but not from the test that called it. The session is created but not
// begun: the test waits for the ready state through PollStates and then calls BeginSession.
void XrTestClient::Start(const std::vector<const char*>& extensions) {
  ASSERT_EQ(CreateInstance(extensions), XR_SUCCESS);
  ASSERT_EQ(CreateVulkan(), XR_SUCCESS);
  ASSERT_EQ(CreateSession(), XR_SUCCESS);
  ASSERT_EQ(CreateReferenceSpace(XR_REFERENCE_SPACE_TYPE_LOCAL, &local), XR_SUCCESS);
}

XrResult XrTestClient::BeginSession() const {
  XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO};
  begin.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  return xrBeginSession(session, &begin);
}

XrResult XrTestClient::CreateReferenceSpace(XrReferenceSpaceType type, XrSpace* space) const {
  XrReferenceSpaceCreateInfo info{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
  info.referenceSpaceType = type;
  // Makes the identity rotation (0, 0, 0, 1). The zeroed quaternion left by the initialiser is not
  // a unit quaternion, and OpenXR rejects such a pose.
  info.poseInReferenceSpace.orientation.w = 1.0f;
  return xrCreateReferenceSpace(session, &info, space);
}

// Empties the event queue and returns the state changes in order, dropping other events. With
// ready and then synchronized queued, both are returned and lastState_ ends as synchronized; with
// nothing queued the list is empty and lastState_ keeps its value. An empty queue gives
// XR_EVENT_UNAVAILABLE, which ends the loop, as does an error.
std::vector<XrSessionState> XrTestClient::PollStates() {
  std::vector<XrSessionState> states;
  XrEventDataBuffer event{XR_TYPE_EVENT_DATA_BUFFER};
  while (xrPollEvent(instance, &event) == XR_SUCCESS) {
    if (event.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) {
      lastState_ = reinterpret_cast<XrEventDataSessionStateChanged&>(event).state;
      states.push_back(lastState_);
    }
    // The runtime has overwritten the type with that of the event, and each poll needs it set back
    // to the plain buffer type.
    event = XrEventDataBuffer{XR_TYPE_EVENT_DATA_BUFFER};
  }
  return states;
}

// Fills the chain with the handle, images and size that the drawing methods and Frame rely on.
// Images are appended, so pass a fresh Chain. If creation fails, its images and size are left
// untouched.
XrResult XrTestClient::CreateChain(int64_t format, uint32_t width, uint32_t height, Chain* chain,
                                   XrSwapchainUsageFlags usage, uint32_t mipCount, const void* next) {
  XrSwapchainCreateInfo info{XR_TYPE_SWAPCHAIN_CREATE_INFO};
  info.next = next;
  info.usageFlags = usage;
  info.format = format;
  info.sampleCount = 1;
  info.width = width;
  info.height = height;
  info.faceCount = 1;
  info.arraySize = 1;
  info.mipCount = mipCount;
  if (XrResult r = xrCreateSwapchain(session, &info, &chain->handle); r != XR_SUCCESS) return r;
  uint32_t count = 0;
  // The first call asks for the count alone; the second fills an array of that size, in which each
  // element must already carry its structure type.
  xrEnumerateSwapchainImages(chain->handle, 0, &count, nullptr);
  std::vector<XrSwapchainImageVulkan2KHR> images(count, {XR_TYPE_SWAPCHAIN_IMAGE_VULKAN2_KHR});
  XrResult r = xrEnumerateSwapchainImages(chain->handle, count, &count,
                                          reinterpret_cast<XrSwapchainImageBaseHeader*>(images.data()));
  // The VkImage handles belong to the swapchain and go away with it, so the client must not
  // destroy them.
  for (auto& image : images) chain->images.push_back(image.image);
  chain->width = width;
  chain->height = height;
  return r;
}

// Acquiring yields an index, but the runtime may still be reading that image until the wait
// returns, so nothing may be written before then. Each call must be matched by one release. EXPECT
// is used because ASSERT cannot appear in a function that returns a value.
uint32_t XrTestClient::NextImage(const Chain& chain) {
  uint32_t index = 0;
  EXPECT_EQ(xrAcquireSwapchainImage(chain.handle, nullptr, &index), XR_SUCCESS);
  XrSwapchainImageWaitInfo waitInfo{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
  waitInfo.timeout = XR_INFINITE_DURATION;
  EXPECT_EQ(xrWaitSwapchainImage(chain.handle, &waitInfo), XR_SUCCESS);
  return index;
}

// Takes a command buffer that is still recording and ends it here. No fence is used, so the GPU
// may still be working on return; a caller that destroys objects the commands use has to wait
// first.
void XrTestClient::SubmitAndRelease(const Chain& chain, VkCommandBuffer cmd) {
  vkEndCommandBuffer(cmd);
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &cmd;
  ASSERT_EQ(vkQueueSubmit(queue, 1, &submit, VK_NULL_HANDLE), VK_SUCCESS);
  // Released right after submitting: the runtime must order its reads after this work.
  ASSERT_EQ(xrReleaseSwapchainImage(chain.handle, nullptr), XR_SUCCESS);
}

// Allocates a new buffer on each call and does not free it, as it may still be executing when the
// caller is done. The buffers are released together with pool_ in the destructor.
VkCommandBuffer XrTestClient::BeginCommands() {
  VkCommandBufferAllocateInfo allocInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  allocInfo.commandPool = pool_;
  allocInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  allocInfo.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  EXPECT_EQ(vkAllocateCommandBuffers(device, &allocInfo, &cmd), VK_SUCCESS);
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  vkBeginCommandBuffer(cmd, &begin);
  return cmd;
}

// Clears with a transfer command, so the chain must have been created with transfer destination
// usage. Just mip level 0 is written, even if the chain has more.
void XrTestClient::FillNextImage(const Chain& chain, const float rgba[4]) {
  const uint32_t index = NextImage(chain);
  VkCommandBuffer cmd = BeginCommands();
  VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  barrier.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  // OpenXR hands over colour images in this layout and expects them back in it, hence the second
  // barrier after the clear.
  barrier.oldLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = chain.images[index];
  barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                       nullptr, 0, nullptr, 1, &barrier);
  VkClearColorValue colour;
  std::memcpy(colour.float32, rgba, sizeof colour.float32);
  vkCmdClearColorImage(cmd, chain.images[index], VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &colour, 1,
                       &barrier.subresourceRange);
  barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  barrier.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  barrier.newLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0, 0,
                       nullptr, 0, nullptr, 1, &barrier);
  SubmitAndRelease(chain, cmd);
}

// Writes the colour through an attachment instead of a transfer, so the chain needs colour
// attachment usage. The format is that of the view and may differ from the chain's if the chain
// was created to allow it; it decides how the colour is encoded, for example whether sRGB
// conversion applies.
void XrTestClient::DrawNextImage(const Chain& chain, int64_t format, const float rgba[4]) {
  const uint32_t index = NextImage(chain);
  VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  viewInfo.image = chain.images[index];
  viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
  viewInfo.format = static_cast<VkFormat>(format);
  viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  VkImageView view = VK_NULL_HANDLE;
  ASSERT_EQ(vkCreateImageView(device, &viewInfo, nullptr, &view), VK_SUCCESS);
  VkAttachmentDescription attachment{};
  attachment.format = viewInfo.format;
  attachment.samples = VK_SAMPLE_COUNT_1_BIT;
  // The clear on load does all the writing: the render pass contains no draw, so no pipeline or
  // shader is needed.
  attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  // Initial and final layout are the same, so the image goes back in the layout OpenXR expects
  // without explicit barriers.
  attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  VkAttachmentReference reference{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkSubpassDescription subpass{};
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  subpass.colorAttachmentCount = 1;
  subpass.pColorAttachments = &reference;
  VkRenderPassCreateInfo passInfo{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
  passInfo.attachmentCount = 1;
  passInfo.pAttachments = &attachment;
  passInfo.subpassCount = 1;
  passInfo.pSubpasses = &subpass;
  VkRenderPass pass = VK_NULL_HANDLE;
  ASSERT_EQ(vkCreateRenderPass(device, &passInfo, nullptr, &pass), VK_SUCCESS);
  VkFramebufferCreateInfo framebufferInfo{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
  framebufferInfo.renderPass = pass;
  framebufferInfo.attachmentCount = 1;
  framebufferInfo.pAttachments = &view;
  framebufferInfo.width = chain.width;
  framebufferInfo.height = chain.height;
  framebufferInfo.layers = 1;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  ASSERT_EQ(vkCreateFramebuffer(device, &framebufferInfo, nullptr, &framebuffer), VK_SUCCESS);
  VkCommandBuffer cmd = BeginCommands();
  VkClearValue clear{};
  std::memcpy(clear.color.float32, rgba, sizeof clear.color.float32);
  VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
  begin.renderPass = pass;
  begin.framebuffer = framebuffer;
  begin.renderArea = {{0, 0}, {chain.width, chain.height}};
  begin.clearValueCount = 1;
  begin.pClearValues = &clear;
  vkCmdBeginRenderPass(cmd, &begin, VK_SUBPASS_CONTENTS_INLINE);
  vkCmdEndRenderPass(cmd);
  SubmitAndRelease(chain, cmd);
  // The framebuffer, render pass and view are in use until the GPU finishes, so they can be
  // destroyed only after this wait. It comes after the release, so the runtime still receives the
  // image before the client has waited.
  vkQueueWaitIdle(queue);
  vkDestroyFramebuffer(device, framebuffer, nullptr);
  vkDestroyRenderPass(device, pass, nullptr);
  vkDestroyImageView(device, view, nullptr);
}

// Goes through acquire, wait and release without submitting any GPU work, so the client leaves the
// image's contents as they were.
void XrTestClient::ReleaseNextImage(const Chain& chain) {
  NextImage(chain);
  EXPECT_EQ(xrReleaseSwapchainImage(chain.handle, nullptr), XR_SUCCESS);
}

// Runs one whole frame. Images must be filled and released beforehand, because the runtime shows
// the most recently released image of each chain. If either chain is null, the frame is still
// waited for, begun and ended, but with no layer. When given, depth must point to two entries,
// left eye first.
XrResult XrTestClient::Frame(const Chain* left, const Chain* right, XrFrameState* stateOut,
                             const XrCompositionLayerDepthInfoKHR* depth) {
  XrFrameState state{XR_TYPE_FRAME_STATE};
  if (XrResult r = xrWaitFrame(session, nullptr, &state); r != XR_SUCCESS) return r;
  // Copied before the later calls, so the caller has the timing and shouldRender even if one of
  // them fails.
  if (stateOut) *stateOut = state;
  // Tests for failure instead of success because XR_FRAME_DISCARDED is a positive code: an earlier
  // frame was dropped, but this one has begun.
  if (XrResult r = xrBeginFrame(session, nullptr); XR_FAILED(r)) return r;
  XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
  locate.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  // The views are located for the same time and space that are submitted below, so the poses match
  // the frame the runtime shows.
  locate.displayTime = state.predictedDisplayTime;
  locate.space = local;
  XrViewState viewState{XR_TYPE_VIEW_STATE};
  XrView views[2] = {{XR_TYPE_VIEW}, {XR_TYPE_VIEW}};
  uint32_t count = 0;
  if (XrResult r = xrLocateViews(session, &locate, &viewState, 2, &count, views); r != XR_SUCCESS) return r;
  XrCompositionLayerProjectionView projected[2] = {{XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW},
                                                   {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW}};
  const Chain* chains[2] = {left, right};
  for (int eye = 0; eye < 2 && left && right; ++eye) {
    projected[eye].pose = views[eye].pose;
    projected[eye].fov = views[eye].fov;
    projected[eye].subImage.swapchain = chains[eye]->handle;
    // Covers the full image: a 32 by 24 chain gives offset (0, 0) and extent (32, 24).
    projected[eye].subImage.imageRect = {{0, 0}, {int32_t(chains[eye]->width), int32_t(chains[eye]->height)}};
    // Chains the depth information to this eye's view. The caller's array must stay valid until
    // xrEndFrame returns.
    if (depth) projected[eye].next = &depth[eye];
  }
  XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
  layer.space = local;
  layer.viewCount = 2;
  layer.views = projected;
  const XrCompositionLayerBaseHeader* layers[] = {reinterpret_cast<const XrCompositionLayerBaseHeader*>(&layer)};
  XrFrameEndInfo end{XR_TYPE_FRAME_END_INFO};
  end.displayTime = state.predictedDisplayTime;
  end.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
  // With a count of 0 the runtime ignores the layer, so the projection views left unfilled by the
  // loop do no harm.
  end.layerCount = left && right ? 1 : 0;
  end.layers = layers;
  return xrEndFrame(session, &end);
}

}  // namespace xrtest

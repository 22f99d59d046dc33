// A headset runtime's seam into the layer: a creator that makes the Vulkan
// instance and device in the layer's place, on the device it names, and
// images of the runtime's own drawn into through wrapped textures.
#include <vulkan/vulkan.h>

#include <vector>

#include "gpu/VulkanInterop.h"
#include "tests/gpu/GpuTestSupport.h"

namespace gpu::testing {
namespace {

// Makes the objects as a runtime would, counting the calls.
class RecordingCreator final : public VulkanCreator {
 public:
  // With namesDevice false, PhysicalDevice returns a null handle, which the layer must take as a
  // reason to give up.
  explicit RecordingCreator(bool namesDevice) : namesDevice(namesDevice) {}
  VkResult CreateInstance(const VkInstanceCreateInfo& info, VkInstance* instance) override {
    ++instances;
    return vkCreateInstance(&info, nullptr, instance);
  }
  VkPhysicalDevice PhysicalDevice(VkInstance instance) override {
    if (!namesDevice) return VK_NULL_HANDLE;
    // The first call asks for the count and the second fills the list. With no devices the list is
    // empty, and the check on count keeps back() from being called on it.
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> all(count);
    vkEnumeratePhysicalDevices(instance, &count, all.data());
    // The last one: the layer would rank devices itself and could pick another.
    named = count ? all.back() : VK_NULL_HANDLE;
    return named;
  }
  VkResult CreateDevice(VkPhysicalDevice physical, const VkDeviceCreateInfo& info, VkDevice* device) override {
    ++devices;
    // Compares with what PhysicalDevice stored, so it holds only if the layer asked for the device
    // first and then used the answer.
    onNamed = physical == named;
    return vkCreateDevice(physical, &info, nullptr, device);
  }

  bool namesDevice;
  int instances = 0, devices = 0;
  bool onNamed = false;
  VkPhysicalDevice named = VK_NULL_HANDLE;
};

TEST(VulkanInterop, TheCreatorMakesTheInstanceAndTheDeviceOnTheDeviceItNames) {
  // This test has no GpuTest fixture, so it clears and checks the validation messages itself.
  TakeValidationMessages();
  RecordingCreator creator(true);
  {
    // The inner scope releases the device and context before the messages are read below, so
    // findings from their destruction are included.
    RefPtr<Device> device;
    RefPtr<DeviceContext> context;
    // Null for both the description and the swap chain asks for a device without a window.
    ASSERT_EQ(CreateDeviceAndSwapChain(nullptr, nullptr, device.Put(), context.Put(), &creator), kOk);
    EXPECT_EQ(creator.instances, 1);
    EXPECT_EQ(creator.devices, 1);
    EXPECT_TRUE(creator.onNamed);
    VulkanHandles handles;
    ASSERT_TRUE(GetVulkanHandles(device.get(), &handles));
    EXPECT_EQ(handles.physical, creator.named);
    EXPECT_NE(handles.device, VK_NULL_HANDLE);
    EXPECT_NE(handles.instance, VK_NULL_HANDLE);
  }
  for (const std::string& m : TakeValidationMessages()) ADD_FAILURE() << "validation: " << m;
}

TEST(VulkanInterop, NoDeviceIsMadeWhenTheCreatorNamesNone) {
  RecordingCreator creator(false);
  RefPtr<Device> device;
  RefPtr<DeviceContext> context;
  // The refusal must come before any VkDevice exists: the result is kFail, the out pointer stays
  // empty and the creator's CreateDevice is not called.
  EXPECT_EQ(CreateDeviceAndSwapChain(nullptr, nullptr, device.Put(), context.Put(), &creator), kFail);
  EXPECT_FALSE(device);
  EXPECT_EQ(creator.devices, 0);
  VulkanHandles handles;
  // A null device has no handles to give, and the call reports that by returning false.
  EXPECT_FALSE(GetVulkanHandles(nullptr, &handles));
}

// An image made outside the layer, as a runtime makes its swap chain's.
class ForeignImage {
 public:
  // An early return leaves image null, which a test can check before wrapping it. The 4x4 extent
  // matches the size the tests pass to WrapImage.
  ForeignImage(Device* device, VkFormat format, VkImageCreateFlags flags) {
    if (!GetVulkanHandles(device, &handles)) return;
    VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    ici.flags = flags;
    ici.imageType = VK_IMAGE_TYPE_2D;
    ici.format = format;
    ici.extent = {4, 4, 1};
    ici.mipLevels = 1;
    ici.arrayLayers = 1;
    ici.samples = VK_SAMPLE_COUNT_1_BIT;
    ici.usage = usage;
    if (vkCreateImage(handles.device, &ici, nullptr, &image) != VK_SUCCESS) return;
    VkMemoryRequirements need;
    vkGetImageMemoryRequirements(handles.device, image, &need);
    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(handles.physical, &memory);
    VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    mai.allocationSize = need.size;
    // Bit i of memoryTypeBits says whether type i can back the image, and the loop stops at the
    // lowest one set: bits 0110 skip type 0 and take type 1. Any allowed type will do, as the host
    // does not map this memory.
    while (mai.memoryTypeIndex < memory.memoryTypeCount && !(need.memoryTypeBits & (1u << mai.memoryTypeIndex)))
      ++mai.memoryTypeIndex;
    if (vkAllocateMemory(handles.device, &mai, nullptr, &bound) == VK_SUCCESS)
      vkBindImageMemory(handles.device, image, bound, 0);
  }
  ~ForeignImage() {
    // The image goes before the memory bound to it. Both need the device alive, which holds for a
    // local in a test body because TearDown runs later.
    if (image) vkDestroyImage(handles.device, image, nullptr);
    if (bound) vkFreeMemory(handles.device, bound, nullptr);
  }

  // Serves twice: the constructor creates the image with it, and a test hands the same flags to
  // WrapImage so that they agree with the image. Its initialiser runs before the constructor's
  // body.
  const VkImageUsageFlags usage =
      VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  VulkanHandles handles;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory bound = VK_NULL_HANDLE;
};

class WrappedImage : public GpuTest {};

TEST_F(WrappedImage, AnSrgbImageStoresWhatTheViewWrites) {
  // Through a UNORM view the value is stored unchanged; through an sRGB view
  // it is encoded.
  struct Case {
    Format view;
    // The byte expected for a red of 0.5. Stored unchanged it is 0.5 * 255 = 127.5, rounded to
    // 128; encoded as sRGB it is about 0.735 * 255 = 187.5, rounded to 188.
    uint8_t half;
  } cases[] = {{kFormatR8G8B8A8Unorm, 128}, {kFormatR8G8B8A8UnormSrgb, 188}};
  for (const Case& c : cases) {
    // The mutable-format flag is what lets an sRGB image have a UNORM view.
    ForeignImage foreign(device_.get(), VK_FORMAT_R8G8B8A8_SRGB, VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT);
    ASSERT_TRUE(foreign.image);
    RefPtr<Texture2D> texture;
    // Wrapped as typeless, so that each view below picks its own format. The layout is UNDEFINED
    // because the image is new and has no contents to keep.
    ASSERT_EQ(WrapImage(device_.get(), foreign.image, VK_FORMAT_R8G8B8A8_SRGB, foreign.usage, kFormatR8G8B8A8Typeless,
                        4, 4, VK_IMAGE_LAYOUT_UNDEFINED, texture.Put()),
              kOk);
    RenderTargetViewDesc viewDesc;
    viewDesc.Format = c.view;
    RefPtr<RenderTargetView> view;
    ASSERT_EQ(device_->CreateRenderTargetView(texture.get(), &viewDesc, view.Put()), kOk);
    // Red is the channel that tells the two encodings apart. Blue is 1.0, which is 255 under both,
    // and finding it at byte 2 also shows that the channels kept their order.
    const float colour[4] = {0.5f, 0.0f, 1.0f, 1.0f};
    context_->ClearRenderTargetView(view.get(), colour);
    // Handed back as a runtime wants it, then read as a compositor would.
    EXPECT_TRUE(ReturnImage(context_.get(), texture.get(), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL));
    std::vector<uint8_t> texels;
    ASSERT_EQ(context_->ReadBack(texture.get(), &texels), kOk);
    ASSERT_EQ(texels.size(), 4u * 4u * 4u);
    EXPECT_EQ(texels[0], c.half) << "view format " << c.view;
    EXPECT_EQ(texels[2], 255);
    // foreign is destroyed at the end of this pass of the loop, so the references to its image are
    // dropped first.
    view.Reset();
    texture.Reset();
    context_->Flush();  // the views go before the image does
  }
}

TEST_F(WrappedImage, FormatsThatCannotServeAreRefused) {
  ForeignImage bgra(device_.get(), VK_FORMAT_B8G8R8A8_SRGB, 0);
  ForeignImage rgba(device_.get(), VK_FORMAT_R8G8B8A8_UNORM, 0);
  // In the last row the two formats agree, so the missing image is the one thing left to refuse.
  struct Case {
    VkImage image;
    VkFormat imageFormat;
    Format format;
  } cases[] = {
      {bgra.image, VK_FORMAT_B8G8R8A8_SRGB, kFormatR8G8B8A8Typeless},    // the channels would swap
      {rgba.image, VK_FORMAT_R8G8B8A8_UNORM, kFormatR8G8B8A8UnormSrgb},  // not the image's format
      {rgba.image, VK_FORMAT_R8G8B8A8_UNORM, kFormatR32G32B32A32Float},
      {VK_NULL_HANDLE, VK_FORMAT_R8G8B8A8_UNORM, kFormatR8G8B8A8Unorm},
  };
  for (const Case& c : cases) {
    RefPtr<Texture2D> texture;
    EXPECT_EQ(
        WrapImage(device_.get(), c.image, c.imageFormat, 0, c.format, 4, 4, VK_IMAGE_LAYOUT_UNDEFINED, texture.Put()),
        kInvalidArg)
        << c.imageFormat << " as " << c.format;
    // A refusal must also leave the out pointer empty.
    EXPECT_FALSE(texture);
  }
}

}  // namespace
}  // namespace gpu::testing

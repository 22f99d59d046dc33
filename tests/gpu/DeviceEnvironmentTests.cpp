// The device's start-up under a changed environment: these change the GPU's
// environment from inside the process, which reaches the Vulkan loader only
// when it runs natively (under Wine the host's loader keeps its own), so they
// carry the label "native-only".
#include <cstdlib>
#include <string>

#include "platform/os/Environment.h"
#include "tests/gpu/GpuTestSupport.h"

namespace gpu::testing {
namespace {

// Restores an environment variable when the test is done with it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      platform::os::SetEnvironment(name, value);
    else
      platform::os::UnsetEnvironment(name);
  }
  ~ScopedEnv() {
    if (had_)
      platform::os::SetEnvironment(name_, old_);
    else
      platform::os::UnsetEnvironment(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(Device, HeadlessDeviceNeedsNoDisplay) {
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  RefPtr<Device> device;
  RefPtr<DeviceContext> context;
  ASSERT_EQ(CreateDevice(device.Put(), context.Put()), kOk);
  Texture2DDesc d;
  d.Width = d.Height = 2;
  d.Format = kFormatR32Float;
  d.BindFlags = kBindRenderTarget;
  RefPtr<Texture2D> t;
  RefPtr<RenderTargetView> rtv;
  ASSERT_EQ(device->CreateTexture2D(&d, nullptr, t.Put()), kOk);
  ASSERT_EQ(device->CreateRenderTargetView(t.get(), nullptr, rtv.Put()), kOk);
  const float c[4] = {3, 0, 0, 0};
  context->ClearRenderTargetView(rtv.get(), c);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(context->ReadBack(t.get(), &bytes), kOk);
  float first;
  std::memcpy(&first, bytes.data(), 4);
  EXPECT_EQ(first, 3.0f);
  rtv.Reset();
  t.Reset();
  context.Reset();
  device.Reset();
  for (const std::string& m : TakeValidationMessages()) ADD_FAILURE() << m;
}

TEST(Device, NoVulkanDriverGivesAFailureCodeNotACrash) {
  // Point the loader at a driver list that names nothing.
  ScopedEnv icd("VK_ICD_FILENAMES", "/nonexistent/vell-no-driver.json");
  ScopedEnv drivers("VK_DRIVER_FILES", "/nonexistent/vell-no-driver.json");
  Device* device = reinterpret_cast<Device*>(1);
  DeviceContext* context = reinterpret_cast<DeviceContext*>(1);
  EXPECT_FALSE(Succeeded(CreateDevice(&device, &context)));
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(context, nullptr);
  TakeValidationMessages();  // the loader's own complaints about the missing driver
}

}  // namespace
}  // namespace gpu::testing

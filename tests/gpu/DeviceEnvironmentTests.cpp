// The device's start-up under a changed environment: these change the GPU's
// environment from inside the process, which reaches the Vulkan loader only
// when it runs natively (under Wine the host's loader keeps its own), so they
// carry the label "native-only".
#include <cstdlib>
#include <string>
#include <vector>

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

// VELL_GPU_FAIL_AT counts every creation of the process; a test that
// injects a failure of its own and then ends it (InjectCreationFailure(0))
// gives the setting's failure back instead of switching it off for the rest
// of the run. The setting is read at the process's first creation.
TEST(Device, AnInjectedFailureEndedGivesBackTheOneTheSettingAsksFor) {
  ScopedEnv failAt("VELL_GPU_FAIL_AT", "30");
  RefPtr<Device> device;
  RefPtr<DeviceContext> context;
  ASSERT_EQ(CreateDevice(device.Put(), context.Put()), kOk);
  SamplerDesc sd;
  std::vector<RefPtr<SamplerState>> samplers(40);
  ASSERT_LT(CreationCount(), 20u);
  InjectCreationFailure(2);
  EXPECT_EQ(device->CreateSamplerState(&sd, samplers[0].Put()), kOk);
  EXPECT_EQ(device->CreateSamplerState(&sd, samplers[1].Put()), kFail) << "the test's own failure";
  InjectCreationFailure(0);
  for (size_t k = 2; CreationCount() < 35; ++k) {
    const uint32_t nth = CreationCount() + 1;
    EXPECT_EQ(device->CreateSamplerState(&sd, samplers[k].Put()), nth == 30 ? kFail : kOk) << "creation " << nth;
  }
}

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
  d.MiscFlags = kMiscCopySource;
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

// The promise every headset session makes: Shutdown is harmless after a
// failed or partial Create. Each session is created at each failure point of
// one table (no headset, each GPU creation of its Create failing in turn, eye
// images too large for the show), shut down twice and destroyed, and the GPU
// layer's object account then says whether anything made meanwhile is still
// held or was released more often than it was referenced.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "device/RenderDevice.h"
#include "gpu/Gpu.h"
#include "headset/HeadsetSession.h"
#include "headset/libovr/LibOvrSession.h"
#include "headset/openvr/OpenVrSession.h"
#include "platform/os/Environment.h"
#include "render/PostChain.h"
#if defined(VELL_OPENXR_MANIFEST)
#include "headset/openxr/OpenXrSession.h"
#endif

namespace {

// What Create does at a failure point.
enum class Creates {
  Whole,      // the eye images, of a size the show's targets fit
  Nothing,    // fails at its first step
  TooLarge,   // fails, or makes eye images the show's targets would not fit
  EitherWay,  // whatever the failed creation leaves
};

struct FailurePoint {
  const char* name;
  const char* hmd;      // VELL_HMD
  const char* eyeSize;  // VELL_HMD_EYE
  Creates creates;
  // Each GPU creation of a whole Create fails in turn, as VELL_GPU_FAIL_AT=N
  // makes the Nth creation fail.
  bool eachGpuCreation;
};

const FailurePoint kFailurePoints[] = {
    {"a whole Create", "present", "32x24", Creates::Whole, false},
    {"VELL_HMD=absent", "absent", "32x24", Creates::Nothing, false},
    // The OpenXR runtime refuses such a headset; after the other sessions'
    // Create the program stops at the size.
    {"eye images too large for the show", "present", "16384x16384", Creates::TooLarge, false},
    {"VELL_GPU_FAIL_AT=N", "present", "32x24", Creates::EitherWay, true},
};

// What one Create and the shutdown after it did.
struct Outcome {
  bool created = false;
  bool eyeTargetsFit = false;
  uint32_t gpuCreations = 0;  // attempted during Create
  gpu::ObjectAccount account;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

template <class Session>
class SessionShutdown : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::EnableValidation(true);
#if defined(VELL_OPENXR_MANIFEST)
    platform::os::SetEnvironment("XR_RUNTIME_JSON", VELL_OPENXR_MANIFEST);
#endif
    platform::os::SetEnvironment("VELL_HMD_PREVIEW", "0");
    platform::os::SetEnvironment("VELL_HMD_STATS", "0");
    for (const char* name : {"VELL_HMD_DUMP", "VELL_HMD_LOOK", "VELL_HMD_EXIT_AFTER"})
      platform::os::UnsetEnvironment(name);
  }
  void TearDown() override {
    platform::os::UnsetEnvironment("VELL_HMD");
    platform::os::UnsetEnvironment("VELL_HMD_EYE");
  }

  // The device as the program makes it (through the runtime where the runtime
  // makes the GPU's Vulkan device), then Create with the Nth GPU creation
  // failing (0: none), Shutdown twice and the session's destruction, all
  // inside one object account.
  static Outcome CreateAndShutDown(const FailurePoint& point, uint32_t failingCreation) {
    platform::os::SetEnvironment("VELL_HMD", point.hmd);
    platform::os::SetEnvironment("VELL_HMD_EYE", point.eyeSize);
    Outcome outcome;
    device::RenderDevice device;
    std::optional<Session> session;
    session.emplace(device);
    gpu::VulkanCreator* creator = nullptr;
    if (session->Connect()) creator = session->VulkanCreator();
    EXPECT_TRUE(device.CreateHeadless(creator));

    gpu::StartObjectAccount();
    const uint32_t before = gpu::CreationCount();
    gpu::InjectCreationFailure(failingCreation);
    outcome.created = session->Create();
    gpu::InjectCreationFailure(0);
    outcome.gpuCreations = gpu::CreationCount() - before;
    uint32_t width = 0, height = 0;
    if (outcome.created) session->GetEyeImageSize(width, height);
    outcome.eyeTargetsFit = outcome.created && render::EyeSizeRefusal(device, width, height).empty();
    EXPECT_TRUE(session->Shutdown());
    EXPECT_TRUE(session->Shutdown()) << "a second Shutdown";
    session.reset();  // the destructor shuts down once more
    outcome.account = gpu::FinishObjectAccount();

    device.Destroy();
    EXPECT_EQ(Joined(gpu::TakeValidationMessages()), "");
    return outcome;
  }

  static void ExpectNothingLeftOrReleasedTwice(const Outcome& outcome) {
    EXPECT_EQ(outcome.account.stillHeld, 0u) << "of " << outcome.account.made << " objects made";
    EXPECT_EQ(outcome.account.releasedTooOften, 0u) << "of " << outcome.account.made << " objects made";
  }
};

struct SessionName {
  template <class Session>
  static std::string GetName(int) {
    if constexpr (std::is_same_v<Session, headset::LibOvrSession>) return "LibOvr";
    if constexpr (std::is_same_v<Session, headset::OpenVrSession>) return "OpenVr";
    return "OpenXr";
  }
};

#if defined(VELL_OPENXR_MANIFEST)
using Sessions = ::testing::Types<headset::LibOvrSession, headset::OpenVrSession, headset::OpenXrSession>;
#else
// The Windows loader ignores XR_RUNTIME_JSON, so no OpenXR runtime is reached.
using Sessions = ::testing::Types<headset::LibOvrSession, headset::OpenVrSession>;
#endif
TYPED_TEST_SUITE(SessionShutdown, Sessions, SessionName);

TYPED_TEST(SessionShutdown, ReleasesWhatCreateMadeOnceAtEveryFailurePoint) {
  uint32_t wholeCreateCreations = 0;
  for (const FailurePoint& point : kFailurePoints) {
    SCOPED_TRACE(point.name);
    if (!point.eachGpuCreation) {
      const Outcome outcome = TestFixture::CreateAndShutDown(point, 0);
      TestFixture::ExpectNothingLeftOrReleasedTwice(outcome);
      if (point.creates == Creates::Whole) {
        // The eye images were made, so the account had something to check.
        EXPECT_TRUE(outcome.created);
        EXPECT_GT(outcome.account.made, 0u);
        EXPECT_TRUE(outcome.eyeTargetsFit);
        wholeCreateCreations = outcome.gpuCreations;
      } else if (point.creates == Creates::Nothing) {
        EXPECT_FALSE(outcome.created);
        EXPECT_EQ(outcome.account.made, 0u);
      } else if (point.creates == Creates::TooLarge) {
        EXPECT_FALSE(outcome.eyeTargetsFit);
      }
      continue;
    }
    ASSERT_GT(wholeCreateCreations, 0u) << "a whole Create comes first in the table";
    for (uint32_t nth = 1; nth <= wholeCreateCreations; ++nth) {
      SCOPED_TRACE("GPU creation " + std::to_string(nth) + " of " + std::to_string(wholeCreateCreations) + " fails");
      const Outcome outcome = TestFixture::CreateAndShutDown(point, nth);
      EXPECT_GE(outcome.gpuCreations, nth) << "the failing creation was reached";
      TestFixture::ExpectNothingLeftOrReleasedTwice(outcome);
    }
  }
}

}  // namespace

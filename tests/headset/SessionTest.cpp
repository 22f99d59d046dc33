// Both headset sessions on a headless device and the simulated runtime: their
// calls and order, failure paths, frame indices, recentring, matrices, and the
// eye images that reach the compositor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "device/RenderDevice.h"
#include "headset/libovr/LibOvrSession.h"
#include "headset/openvr/OpenVrSession.h"
#include "simhmd/CallJournal.h"
#include "hmdapi/OpenVr.h"
#include "simhmd/Png.h"
#include "simhmd/SimulatedHeadset.h"
#include "platform/os/Environment.h"

namespace {

namespace fs = std::filesystem;

using Calls = std::vector<std::string>;

int Count(const Calls& calls, const std::string& name) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

// True when `wanted` appears in `calls` in this order (others may lie between).
bool InOrder(const Calls& calls, const Calls& wanted) {
  // Index of the next name still to be found. Each call satisfies at most one wanted entry, so a
  // name listed twice must have been called twice. An empty list is always in order.
  size_t at = 0;
  for (const std::string& c : calls) {
    if (at < wanted.size() && c == wanted[at]) ++at;
  }
  return at == wanted.size();
}

// Copies the calls recorded since a mark taken earlier, so the result does not change as more
// calls arrive. A mark beyond the end gives an empty list instead of an invalid range.
Calls CallsFrom(size_t start) {
  const Calls& all = simhmd::Journal().Calls();
  return Calls(all.begin() + static_cast<long>(std::min(start, all.size())), all.end());
}

// Gives each test a headless device, a journal that starts empty and known runtime variables.
// Tests that need other settings change the variables before they create a session. The sessions
// are locals of the test bodies and refer to device_, so they are gone before TearDown destroys
// it.
class Sessions : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::EnableValidation(true);
    ASSERT_TRUE(device_.CreateHeadless());
    dumpDir_ = fs::temp_directory_path() / ("vell_sessions_" + std::to_string(::getpid()));
    fs::remove_all(dumpDir_);
    platform::os::SetEnvironment("VELL_HMD_EYE", "32x24");
    platform::os::SetEnvironment("VELL_HMD_PREVIEW", "0");
    platform::os::SetEnvironment("VELL_HMD_STATS", "0");
    // Variables last for the whole process, so those that another test may have set are removed
    // here. Otherwise an "absent" runtime or an early quit would carry over into the next test.
    platform::os::UnsetEnvironment("VELL_HMD");
    platform::os::UnsetEnvironment("VELL_HMD_DUMP");
    platform::os::UnsetEnvironment("VELL_HMD_LOOK");
    platform::os::UnsetEnvironment("VELL_HMD_EXIT_AFTER");
    simhmd::Journal().Clear();
    simhmd::Journal().recording = true;
  }
  void TearDown() override {
    simhmd::Journal().Clear();
    device_.Destroy();
    fs::remove_all(dumpDir_);
    // Taken after the device is destroyed, so complaints raised by the teardown itself, such as
    // about objects still alive, fail the test too.
    EXPECT_TRUE(gpu::TakeValidationMessages().empty());
  }

  // The tests that read dumps call this before creating a session. The directory is not made here,
  // and SetUp removes any left from before.
  void DumpEveryFrame() {
    platform::os::SetEnvironment("VELL_HMD_DUMP", dumpDir_.string());
    platform::os::SetEnvironment("VELL_HMD_DUMP_EVERY", "1");
  }
  // The first texel of an eye image the compositor wrote.
  std::vector<uint8_t> DumpedTexel(int frame, const char* eye) {
    char name[64];
    std::snprintf(name, sizeof name, "frame-%06d-%s.png", frame, eye);
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    // A missing or unreadable dump gives an empty vector, so callers check for four bytes before
    // indexing or compare the whole vector. Frames are numbered from 0: the first left image is
    // frame-000000-left.png.
    if (!simhmd::ReadPng((dumpDir_ / name).string(), &rgba, &w, &h)) return {};
    return std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4);
  }
  // Each session's eye images are the size SetUp gave the runtime.
  template <class Session>
  static void ExpectTheSetUpEyeSize(Session& session) {
    uint32_t w = 0, h = 0;
    session.GetEyeImageSize(w, h);
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 24u);
  }
  void Clear(gpu::RenderTargetView* view, float value) {
    const float colour[4] = {value, value, value, 1.0f};
    device_.GetContext()->ClearRenderTargetView(view, colour);
  }

  device::RenderDevice device_;
  fs::path dumpDir_;
};

// ---- LibOVR ---------------------------------------------------------------

// One frame in the main loop's order for either session; `draw` stands for
// the eye's passes into the target the session gave.
using EyeDraw = std::function<void(int eye, const render::DrawTarget& target)>;
// Leaves out the result of EndFrame. The test of a failed submission therefore calls BeginFrame
// and EndFrame itself.
void RunFrame(headset::HeadsetSession& session, const EyeDraw& draw = {}) {
  session.BeginFrame();
  for (int eye = 0; eye < 2; ++eye) {
    session.GetEyeData(eye, 1.0f, 3000.0f);
    const render::DrawTarget target = session.SetEyeTarget(eye);
    if (draw) draw(eye, target);
    session.CommitEye(eye);
  }
  session.EndFrame();
}

TEST_F(Sessions, LibOvrCreatesFramesAndShutsDownInOrder) {
  headset::LibOvrSession session(device_);
  ASSERT_TRUE(session.Create());
  ExpectTheSetUpEyeSize(session);
  for (int eye = 0; eye < 2; ++eye) {
    ASSERT_NE(session.EyeChain(eye), nullptr);
    EXPECT_EQ(session.EyeChain(eye)->count, 3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(session.EyeChain(eye)->views[i].get(), nullptr);
  }
  EXPECT_EQ(session.FrameIndex(), 0);
  headset::EyePose pose;
  headset::EyeFov fov;
  // The first frame is run by hand so that poses and targets can be looked at between the calls.
  // RunFrame adds the second, which makes the frame index and the number of complete frames 2.
  session.BeginFrame();
  session.GetEyeView(0, pose, fov);
  // The left eye sits half the eye distance to the left of the resting head;
  // its field is wider on the outer side.
  EXPECT_NEAR(pose.position[0], -0.032f, 1e-6f);
  EXPECT_GT(fov.leftTan, fov.rightTan);
  const render::DrawTarget target = session.SetEyeTarget(0);
  EXPECT_EQ(target.view, session.CurrentView(0));
  EXPECT_EQ(target.width, 32u);
  EXPECT_EQ(target.height, 24u);
  session.CommitEye(0);
  session.GetEyeView(1, pose, fov);
  EXPECT_NEAR(pose.position[0], 0.032f, 1e-6f);
  session.SetEyeTarget(1);
  session.CommitEye(1);
  EXPECT_TRUE(session.EndFrame());
  RunFrame(session);
  EXPECT_EQ(session.FrameIndex(), 2);
  // Has to be read before Shutdown, since the simulated headset is gone once the session has
  // disconnected.
  EXPECT_EQ(simhmd::CurrentHeadset()->Compositor().Stats().completeFrames, 2u);
  EXPECT_TRUE(session.Shutdown());
  EXPECT_EQ(session.EyeChain(0), nullptr);

  const Calls& calls = simhmd::Journal().Calls();
  EXPECT_TRUE(InOrder(
      calls, {"ovr_Initialize", "ovr_Create", "ovr_GetHmdDesc", "ovr_GetFovTextureSize", "ovr_CreateTextureSwapChainDX",
              "ovr_GetTextureSwapChainLength", "ovr_GetTextureSwapChainBufferDX", "ovr_GetFovTextureSize",
              "ovr_CreateTextureSwapChainDX", "ovr_SetTrackingOriginType", "ovr_GetSessionStatus", "ovr_GetRenderDesc2",
              "ovr_GetEyePoses2", "ovr_CommitTextureSwapChain", "ovr_SubmitFrame2", "ovr_DestroyTextureSwapChain",
              "ovr_DestroyTextureSwapChain", "ovr_Destroy", "ovr_Shutdown"}));
  // Two chains of three images, with each image's texture asked for once.
  EXPECT_EQ(Count(calls, "ovr_GetTextureSwapChainBufferDX"), 6);
}

// One row names the runtime call that fails, counted from 1, and what Shutdown must then release.
// Both too little and too much released fail the test.
struct OvrFailure {
  const char* call;
  int nth;
  bool destroysSession;
  int chainsDestroyed;
  bool shutsDown;
  int firstEyeViews;  // views of eye 0 at failure (-1: no chain record)
};

TEST_F(Sessions, LibOvrFailedCreateLeavesExactlyWhatShutdownReleases) {
  // When the second chain cannot be made, the first is complete with its 3 views, so Shutdown
  // destroys one chain, then the session and the connection. When the first cannot be made, its
  // record exists with no views and no chain is destroyed. A failed ovr_Initialize leaves nothing
  // to release.
  const OvrFailure cases[] = {
      {"ovr_Initialize", 1, false, 0, false, -1},
      {"ovr_Create", 1, false, 0, true, -1},
      {"ovr_CreateTextureSwapChainDX", 1, true, 0, true, 0},
      {"ovr_CreateTextureSwapChainDX", 2, true, 1, true, 3},
  };
  for (const OvrFailure& c : cases) {
    SCOPED_TRACE(testing::Message() << c.call << " #" << c.nth);
    simhmd::Journal().Clear();
    simhmd::Journal().recording = true;
    simhmd::Journal().FailCall(c.call, c.nth);
    headset::LibOvrSession session(device_);
    EXPECT_FALSE(session.Create());
    if (c.firstEyeViews < 0) {
      EXPECT_EQ(session.EyeChain(0), nullptr);
    } else {
      ASSERT_NE(session.EyeChain(0), nullptr);
      EXPECT_EQ(session.EyeChain(0)->count, c.firstEyeViews);
    }
    // Marked after Create, so that the counts below cover what Shutdown called and nothing from
    // the failed creation.
    size_t mark = simhmd::Journal().Calls().size();
    EXPECT_TRUE(session.Shutdown());
    Calls after = CallsFrom(mark);
    EXPECT_EQ(Count(after, "ovr_Destroy"), c.destroysSession ? 1 : 0);
    EXPECT_EQ(Count(after, "ovr_DestroyTextureSwapChain"), c.chainsDestroyed);
    EXPECT_EQ(Count(after, "ovr_Shutdown"), c.shutsDown ? 1 : 0);
    EXPECT_EQ(simhmd::CurrentHeadset(), nullptr) << "the runtime connection outlived Shutdown";
    // The calls were copied before this second Shutdown, so here its return value alone is tested.
    EXPECT_TRUE(session.Shutdown());  // twice is harmless
  }
}

TEST_F(Sessions, LibOvrRefusesChainsLongerThanItsViewList) {
  for (int length : {16, 17}) {
    simhmd::Journal().swapChainLength = length;
    headset::LibOvrSession session(device_);
    // The expected result follows from kMaxImages: a chain that fits must be accepted and a longer
    // one refused, because the views are kept in a list of fixed size.
    EXPECT_EQ(session.Create(), length <= headset::EyeSwapChain::kMaxImages) << length;
    session.Shutdown();
  }
}

// The runtime's user quits once three frames were handed over: each session
// says so right after the third, before a fourth begins, and keeps saying it.
template <class Session>
void ExpectQuitSeenAfterThreeFrames(device::RenderDevice& device) {
  platform::os::SetEnvironment("VELL_HMD_EXIT_AFTER", "3");
  Session session(device);
  ASSERT_TRUE(session.Create());
  std::vector<bool> quit;
  for (int frame = 0; frame < 6; ++frame) {
    // Frames go on after the quit is reported, to show that the answer stays true. Entry i is the
    // answer after frame i + 1, so quit[2] belongs to the third frame.
    RunFrame(session);
    quit.push_back(session.ShouldQuit());
  }
  session.Shutdown();
  EXPECT_FALSE(quit[1]);
  EXPECT_TRUE(quit[2]);
  EXPECT_TRUE(quit[5]);
}

TEST_F(Sessions, BothSessionsSeeTheRuntimeQuit) {
  // The helper shuts its session down before returning, so the second session starts on a new
  // connection whose own three frames are counted.
  ExpectQuitSeenAfterThreeFrames<headset::LibOvrSession>(device_);
  ExpectQuitSeenAfterThreeFrames<headset::OpenVrSession>(device_);
}

TEST_F(Sessions, LibOvrRecentresInTheSameBeginFrameBeforeReadingPoses) {
  headset::LibOvrSession session(device_);
  ASSERT_TRUE(session.Create());
  RunFrame(session);
  simhmd::CurrentHeadset()->RequestRecenter();
  size_t mark = simhmd::Journal().Calls().size();
  session.BeginFrame();
  Calls frame = CallsFrom(mark);
  // Poses read before the recentring would still refer to the old origin, and the frame would be
  // drawn with the old heading.
  EXPECT_TRUE(InOrder(frame, {"ovr_GetSessionStatus", "ovr_RecenterTrackingOrigin", "ovr_GetEyePoses2"}));
  mark = simhmd::Journal().Calls().size();
  // No new request was made, so this BeginFrame shows that the first one used the request up.
  session.BeginFrame();
  EXPECT_EQ(Count(CallsFrom(mark), "ovr_RecenterTrackingOrigin"), 0) << "recentred again unasked";
  session.Shutdown();
}

TEST_F(Sessions, LibOvrFrameIndexMatchesPosesAndSubmitAndHoldsOnFailure) {
  headset::LibOvrSession session(device_);
  ASSERT_TRUE(session.Create());
  for (int frame = 0; frame < 3; ++frame) {
    RunFrame(session);
    EXPECT_EQ(simhmd::Journal().poseFrameIndex, frame);
    EXPECT_EQ(simhmd::Journal().submitFrameIndex, frame);
  }
  // The 1 counts from here on: three submissions have already gone through, and the next one
  // fails.
  simhmd::Journal().FailCall("ovr_SubmitFrame2", 1);
  session.BeginFrame();
  EXPECT_FALSE(session.EndFrame());
  // The index advances on success alone. The failed frame's index 3 is used again by the next
  // frame, for its poses as well as its submission, and then becomes 4.
  EXPECT_EQ(session.FrameIndex(), 3);
  RunFrame(session);
  EXPECT_EQ(simhmd::Journal().poseFrameIndex, 3);
  EXPECT_EQ(simhmd::Journal().submitFrameIndex, 3);
  EXPECT_EQ(session.FrameIndex(), 4);
  session.Shutdown();
}

TEST_F(Sessions, LibOvrHandsOverTheImageItBoundAcrossTheChainsRotation) {
  DumpEveryFrame();
  headset::LibOvrSession session(device_);
  ASSERT_TRUE(session.Create());
  // Four frames over chains of three: every image is reused once. Each eye
  // and frame gets its own grey, stored unchanged (the views are UNORM).
  for (int frame = 0; frame < 4; ++frame) {
    RunFrame(session, [&](int eye, const render::DrawTarget& target) {
      EXPECT_EQ(target.view, session.CurrentView(eye));
      // The greys run from 20 to 160 in steps of 20, one for each eye and frame. The left eye's
      // frame 3 reuses the image of frame 0 and must read 140; a stale image would read 20.
      Clear(target.view, (20.0f + 40.0f * frame + 20.0f * eye) / 255.0f);
    });
  }
  session.Shutdown();
  for (int frame = 0; frame < 4; ++frame) {
    for (int eye = 0; eye < 2; ++eye) {
      std::vector<uint8_t> texel = DumpedTexel(frame, eye == 0 ? "left" : "right");
      ASSERT_EQ(texel.size(), 4u) << "frame " << frame << " eye " << eye;
      EXPECT_EQ(texel[0], 20 + 40 * frame + 20 * eye) << "frame " << frame << " eye " << eye;
    }
  }
}

TEST_F(Sessions, LibOvrEyeViewClearsTheCurrentImage) {
  DumpEveryFrame();
  headset::LibOvrSession session(device_);
  ASSERT_TRUE(session.Create());
  // Fill every image of the left chain, then run a frame that only clears.
  for (int i = 0; i < 3; ++i) Clear(session.EyeChain(0)->views[i].get(), 1.0f);
  session.BeginFrame();
  headset::EyePose pose;
  headset::EyeFov fov;
  // Nothing is drawn between this call and CommitEye, so GetEyeView itself has to do the clearing.
  session.GetEyeView(0, pose, fov);
  session.CommitEye(0);
  session.EndFrame();
  session.Shutdown();
  // Cleared to transparent black; the dumps are written opaque.
  EXPECT_EQ(DumpedTexel(0, "left"), (std::vector<uint8_t>{0, 0, 0, 255}));
}

// ---- OpenVR ---------------------------------------------------------------

TEST_F(Sessions, OpenVrCreatesSetsTheBoundsAlphaAndShutsDown) {
  headset::OpenVrSession session(device_);
  ASSERT_TRUE(session.Create());
  ExpectTheSetUpEyeSize(session);
  for (int eye = 0; eye < 2; ++eye) {
    ASSERT_NE(session.Target(eye), nullptr);
    EXPECT_NE(session.Target(eye)->texture.get(), nullptr);
    EXPECT_NE(session.Target(eye)->view.get(), nullptr);
  }
  // Asks the runtime directly instead of going through the session, to see the value that was
  // really stored. The journal records this lookup as well, which is why the count further down is
  // 4 and not 3.
  auto* settings = static_cast<vr::IVRSettings*>(VR_GetGenericInterface(vr::IVRSettings_Version, nullptr));
  ASSERT_NE(settings, nullptr);
  vr::EVRSettingsError error;
  EXPECT_EQ(settings->GetInt32("collisionBounds", "CollisionBoundsColorGammaA", &error), 0);
  EXPECT_EQ(error, vr::VRSettingsError_None);

  for (int i = 0; i < 3; ++i) RunFrame(session);
  EXPECT_TRUE(session.Shutdown());
  EXPECT_EQ(session.Target(0), nullptr);
  const Calls& calls = simhmd::Journal().Calls();
  EXPECT_TRUE(InOrder(calls, {"VR_InitInternal2", "VR_IsInterfaceVersionValid", "VR_GetGenericInterface", "SetInt32",
                              "GetRecommendedRenderTargetSize", "WaitGetPoses", "GetEyeToHeadTransform",
                              "GetProjectionMatrix", "Submit", "Submit", "VR_ShutdownInternal"}));
  // Three interfaces, each fetched once: later accesses come from the cache.
  EXPECT_EQ(Count(calls, "VR_GetGenericInterface"), 4);  // the test's own settings lookup included
  EXPECT_EQ(Count(calls, "WaitGetPoses"), 3);
  // Two eyes in each of three frames; the poses are waited for once a frame.
  EXPECT_EQ(Count(calls, "Submit"), 6);
}

TEST_F(Sessions, OpenVrInterfacesAreFetchedAgainAfterANewConnection) {
  {
    headset::OpenVrSession first(device_);
    ASSERT_TRUE(first.Create());
    RunFrame(first);
    first.Shutdown();
  }
  // Taken after the first session has gone, so the lookups counted are those of the second
  // connection.
  size_t mark = simhmd::Journal().Calls().size();
  headset::OpenVrSession second(device_);
  ASSERT_TRUE(second.Create());
  RunFrame(second);
  // The old pointers were dropped with the old token: system, settings and
  // compositor are asked for again.
  EXPECT_EQ(Count(CallsFrom(mark), "VR_GetGenericInterface"), 3);
  second.BeginFrame();  // the frame ends when the next pose wait begins
  EXPECT_EQ(simhmd::CurrentHeadset()->Compositor().Stats().completeFrames, 1u);
  second.Shutdown();
}

TEST_F(Sessions, OpenVrWithoutARuntimeFailsAndShutdownOnlyDisconnects) {
  platform::os::SetEnvironment("VELL_HMD", "absent");
  headset::OpenVrSession session(device_);
  EXPECT_FALSE(session.Create());
  EXPECT_EQ(session.Target(0), nullptr);
  size_t mark = simhmd::Journal().Calls().size();
  EXPECT_TRUE(session.Shutdown());
  // The whole list is compared, not just searched: after a failed Create the disconnection must be
  // the one call made.
  EXPECT_EQ(CallsFrom(mark), Calls{"VR_ShutdownInternal"});
}

TEST_F(Sessions, OpenVrEyeMatricesCarryTheHeightOffsetAndTheHeadDoesNot) {
  headset::OpenVrSession session(device_);
  ASSERT_TRUE(session.Create());
  session.BeginFrame();
  for (int eye = 0; eye < 2; ++eye) {
    geometry::Matrix4 eyeMatrix, head;
    session.GetEyeTransforms(eye, eyeMatrix, head);
    // The matrices are in row-vector form, so the translation stands in the fourth row: x is half
    // the eye distance, and y is the height of 1.85 that the head matrix leaves out.
    EXPECT_FLOAT_EQ(eyeMatrix.m[3][0], eye == 0 ? -0.032f : 0.032f);
    EXPECT_FLOAT_EQ(eyeMatrix.m[3][1], 1.85f);
    EXPECT_FLOAT_EQ(eyeMatrix.m[3][3], 1.0f);
    EXPECT_FLOAT_EQ(head.m[3][1], 0.0f);
    EXPECT_FLOAT_EQ(head.m[1][1], 1.0f);
    geometry::Matrix4 projection;
    session.GetProjection(eye, projection, 1.0f, 3000.0f);
    // Row-vector form: w comes from the third row's last column, and a point
    // on the near plane gets depth 0.
    EXPECT_FLOAT_EQ(projection.m[2][3], -1.0f);
    // The point (0, 0, -1, 1) on the near plane, multiplied out for z. Its w is -1 times -1, which
    // is 1, hence the division by 1 below.
    float z = -1.0f * projection.m[2][2] + projection.m[3][2];
    EXPECT_NEAR(z / 1.0f, 0.0f, 1e-6f);
  }
  session.Shutdown();
}

TEST_F(Sessions, OpenVrUsesTheHeadPoseEvenWhenMarkedInvalid) {
  // A resting head would give the same matrix whether or not the pose was used, so the head has to
  // move for this test to tell the two apart.
  platform::os::SetEnvironment("VELL_HMD_LOOK", "1");
  simhmd::Journal().headPoseInvalid = true;
  headset::OpenVrSession session(device_);
  ASSERT_TRUE(session.Create());
  // A second or so into the look-around the head has turned away from +Z.
  geometry::Matrix4 eyeMatrix, head;
  float turned = 0.0f;
  for (int frame = 0; frame < 120 && turned < 1e-3f; ++frame) {
    session.BeginFrame();
    session.GetEyeTransforms(0, eyeMatrix, head);
    // This element is 0 while the head faces straight ahead and grows with the turn to either
    // side. The loop ends at the first visible turn, and the limit of 120 frames keeps it from
    // running forever if the pose is ignored.
    turned = std::fabs(head.m[2][0]);
  }
  EXPECT_GT(turned, 1e-3f) << "the last pose the runtime wrote was not used";
  // Still a rotation: unit rows.
  for (int r = 0; r < 3; ++r) {
    // Catches a matrix that was filled with zeros or left unset, which the turn alone would not
    // rule out.
    float length = std::sqrt(head.m[r][0] * head.m[r][0] + head.m[r][1] * head.m[r][1] + head.m[r][2] * head.m[r][2]);
    EXPECT_NEAR(length, 1.0f, 1e-5f);
  }
  session.Shutdown();
}

TEST_F(Sessions, EyeImagesAreEncodedToSrgbOnlyInTheOpenVrProgram) {
  DumpEveryFrame();
  const float half = 0.5f;
  {
    headset::OpenVrSession session(device_);
    ASSERT_TRUE(session.Create());
    RunFrame(session, [&](int, const render::DrawTarget& target) { Clear(target.view, half); });
    session.Shutdown();
  }
  std::vector<uint8_t> encoded = DumpedTexel(0, "left");
  // Both sessions number their frames from 0 and write the same file names. Without this removal a
  // second session that wrote nothing would be judged by the first one's image.
  fs::remove_all(dumpDir_);
  {
    headset::LibOvrSession session(device_);
    ASSERT_TRUE(session.Create());
    RunFrame(session, [&](int, const render::DrawTarget& target) { Clear(target.view, half); });
    session.Shutdown();
  }
  std::vector<uint8_t> stored = DumpedTexel(0, "left");
  ASSERT_EQ(encoded.size(), 4u);
  ASSERT_EQ(stored.size(), 4u);
  // The curve gives 1.055 * 0.5^(1/2.4) - 0.055, about 0.735, and times 255 that is about 187.5.
  // Unencoded, 0.5 * 255 is 127.5. The tolerance of 1 allows for either rounding.
  EXPECT_NEAR(encoded[0], 188, 1);  // 0.5 through the sRGB curve
  EXPECT_NEAR(stored[0], 128, 1);   // 0.5 as it is
}

}  // namespace

// demo_openxr's answers to the runtime's session states, its reading of
// OpenXR's field-of-view angles, the eye size it asks for and what it says
// when no runtime is found; no runtime is involved.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "headset/openxr/EyeSize.h"
#include "headset/openxr/RuntimeSearch.h"
#include "headset/openxr/SessionLifecycle.h"
#include "headset/openxr/XrViews.h"

namespace {

using Step = headset::SessionLifecycle::Step;

struct Transition {
  XrSessionState state;
  Step step;
  bool running, finished;  // after the step was taken
};

struct Lifecycle {
  const char* name;
  std::vector<Transition> transitions;
};

class SessionStates : public ::testing::TestWithParam<Lifecycle> {};

TEST_P(SessionStates, EachStateGetsItsStep) {
  headset::SessionLifecycle lifecycle;
  for (const Transition& t : GetParam().transitions) {
    const Step step = lifecycle.OnStateChanged(t.state);
    EXPECT_EQ(step, t.step) << "state " << t.state;
    if (step == Step::BeginSession) lifecycle.SessionBegan();
    if (step == Step::EndSession) lifecycle.SessionEnded();
    EXPECT_EQ(lifecycle.Running(), t.running) << "state " << t.state;
    EXPECT_EQ(lifecycle.Finished(), t.finished) << "state " << t.state;
  }
}

const Transition kIdle{XR_SESSION_STATE_IDLE, Step::Nothing, false, false};
const Transition kReady{XR_SESSION_STATE_READY, Step::BeginSession, true, false};
const Transition kSynchronized{XR_SESSION_STATE_SYNCHRONIZED, Step::Nothing, true, false};
const Transition kVisible{XR_SESSION_STATE_VISIBLE, Step::Nothing, true, false};
const Transition kFocused{XR_SESSION_STATE_FOCUSED, Step::Nothing, true, false};
const Transition kStopping{XR_SESSION_STATE_STOPPING, Step::EndSession, false, false};
const Transition kExiting{XR_SESSION_STATE_EXITING, Step::EndProgram, false, true};

INSTANTIATE_TEST_SUITE_P(
    OpenXr, SessionStates,
    ::testing::Values(
        Lifecycle{
            "ExitAfterAWholeSession",
            {kIdle, kReady, kSynchronized, kVisible, kFocused, kVisible, kSynchronized, kStopping, kIdle, kExiting}},
        // The runtime may stop the session and offer it again: it begins anew.
        Lifecycle{"StoppedAndReadyAgain", {kIdle, kReady, kSynchronized, kStopping, kIdle, kReady, kFocused}},
        Lifecycle{"LossWhileRunning",
                  {kIdle, kReady, kFocused, {XR_SESSION_STATE_LOSS_PENDING, Step::EndProgram, false, true}}},
        // Nothing more is begun or ended once the program is on its way out.
        Lifecycle{"NothingAfterTheEnd",
                  {kIdle,
                   kExiting,
                   {XR_SESSION_STATE_READY, Step::Nothing, false, true},
                   {XR_SESSION_STATE_STOPPING, Step::Nothing, false, true}}},
        // A stray STOPPING before the session began is not ended twice.
        Lifecycle{"StoppingBeforeBegin", {{XR_SESSION_STATE_STOPPING, Step::Nothing, false, false}, kReady}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionLifecycle, FinishEndsTheProgramWhateverTheState) {
  headset::SessionLifecycle lifecycle;
  lifecycle.OnStateChanged(XR_SESSION_STATE_READY);
  lifecycle.SessionBegan();
  ASSERT_TRUE(lifecycle.Running());
  lifecycle.Finish();
  EXPECT_FALSE(lifecycle.Running());
  EXPECT_TRUE(lifecycle.Finished());
}

TEST(XrViews, SignedHalfAnglesBecomePositiveTangents) {
  // left, right, up, down as OpenXR gives them
  const XrFovf fov{-0.8f, 0.7f, 0.75f, -0.9f};
  const headset::EyeFov tangents = headset::openxr::FovTangents(fov);
  EXPECT_FLOAT_EQ(tangents.leftTan, std::tan(0.8f));
  EXPECT_FLOAT_EQ(tangents.rightTan, std::tan(0.7f));
  EXPECT_FLOAT_EQ(tangents.upTan, std::tan(0.75f));
  EXPECT_FLOAT_EQ(tangents.downTan, std::tan(0.9f));
}

TEST(EyeSize, TheRecommendedSizeScaledAndHeldWithinTheLargest) {
  const struct {
    double scale;
    uint32_t width, height;
    bool clamped;
  } cases[] = {
      {1.0, 1344, 1600, false},  // the runtime's own size, untouched
      {0.5, 672, 800, false},    {0.25, 336, 400, false},
      {1.25, 1680, 2000, false}, {2.0, 1680, 2000, true},  // held within the largest, keeping its shape
  };
  for (const auto& c : cases) {
    const headset::openxr::EyeSize size = headset::openxr::ScaledEyeSize(1344, 1600, 4096, 2000, c.scale);
    EXPECT_EQ(size.width, c.width) << c.scale;
    EXPECT_EQ(size.height, c.height) << c.scale;
    EXPECT_EQ(size.clamped, c.clamped) << c.scale;
  }
  // A tiny eye never rounds to nothing; a recommended size past the largest
  // is held within it whatever the scale.
  EXPECT_EQ(headset::openxr::ScaledEyeSize(1, 1, 16, 16, 0.25).width, 1u);
  const headset::openxr::EyeSize over = headset::openxr::ScaledEyeSize(3000, 100, 2000, 2000, 1.0);
  EXPECT_EQ(over.width, 2000u);
  EXPECT_EQ(over.height, 100u);
}

TEST(EyeSize, OnlyPlainScalesFromAQuarterToTwoAreTaken) {
  for (const char* good : {"0.25", "1", "1.5", "2", "2.0", "0.3333"}) {
    double scale = 0;
    EXPECT_TRUE(headset::openxr::ParseEyeScale(good, &scale)) << good;
    EXPECT_DOUBLE_EQ(scale, std::strtod(good, nullptr)) << good;
  }
  for (const char* bad : {"", "0.2", "2.01", "-1", "1e0", "0x1", "nan", "inf", "1..5", ".", "1,5", " 1"}) {
    double scale = 7;
    EXPECT_FALSE(headset::openxr::ParseEyeScale(bad, &scale)) << bad;
    EXPECT_EQ(scale, 7) << bad;
  }
}

std::map<std::string, const char*> g_environment;
const char* Lookup(const char* name) {
  auto found = g_environment.find(name);
  return found == g_environment.end() ? nullptr : found->second;
}

TEST(RuntimeSearch, SaysWhereTheLoaderLooksInThisEnvironment) {
#if defined(_WIN32)
  GTEST_SKIP() << "the registry takes the folders' place";
#endif
  const struct {
    std::map<std::string, const char*> environment;
    const char* line;
  } cases[] = {
      {{{"HOME", "/home/u"}},
       "the OpenXR loader looks for the active runtime in XR_RUNTIME_JSON (not set), then in "
       "openxr/1/active_runtime.json under /home/u/.config, /etc/xdg and /etc"},
      {{{"HOME", "/home/u"}, {"XR_RUNTIME_JSON", "/x.json"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_CONFIG_DIRS", "/a:/b"}},
       "the OpenXR loader looks for the active runtime in XR_RUNTIME_JSON (now /x.json), then in "
       "openxr/1/active_runtime.json under /c, /a, /b and /etc"},
  };
  for (const auto& c : cases) {
    g_environment = c.environment;
    EXPECT_EQ(headset::openxr::RuntimeSearchLine(Lookup), c.line);
  }
}

}  // namespace

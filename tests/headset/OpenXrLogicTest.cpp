// demo_openxr's answers to the runtime's session states, and its reading of
// OpenXR's field-of-view angles; no runtime is involved.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

}  // namespace

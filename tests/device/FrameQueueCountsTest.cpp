#include "device/FrameQueueCounts.h"

#include <gtest/gtest.h>

namespace device {
namespace {

TEST(FrameQueueCounts, AveragesTheSteadyFramesAndKeepsTheirMostWaits) {
  FrameQueueCounts counts;
  gpu::QueueCounts totals;
  EXPECT_EQ(counts.Summary(), "queue: no steady frame yet");
  // Warm-up frames with many waits are left out.
  for (uint64_t i = 0; i < FrameQueueCounts::kWarmUpFrames; ++i) {
    totals.submissions += 5;
    totals.waits += 4;
    totals.waitsForNewest += 4;
    totals.blockedSeconds += 0.5;
    counts.EndFrame(totals);
  }
  EXPECT_EQ(counts.steadyFrames(), 0u);
  struct Frame {
    uint64_t submissions, waits;
    double blockedSeconds;
  };
  const Frame frames[] = {{2, 0, 0.0}, {2, 1, 0.002}, {3, 1, 0.001}, {1, 0, 0.0}};
  for (const Frame& f : frames) {
    totals.submissions += f.submissions;
    totals.waits += f.waits;
    totals.blockedSeconds += f.blockedSeconds;
    counts.EndFrame(totals);
  }
  EXPECT_EQ(counts.steadyFrames(), 4u);
  EXPECT_EQ(counts.mostWaitsInAFrame(), 1u);
  EXPECT_EQ(counts.Summary(),
            "queue per steady frame (4 frames): 2.00 submissions, 0.50 CPU waits (at most 1 in a frame, 0 for the "
            "newest submission), 0.750 ms blocked");
}

}  // namespace
}  // namespace device

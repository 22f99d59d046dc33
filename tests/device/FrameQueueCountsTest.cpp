/*
 * Feeds hand-made queue totals, frame by frame, to the counter and checks the text and figures it
 * reports. One running total is shared by the warm-up and steady frames, so the expected averages
 * hold only if each frame counts as the difference from the one before.
 */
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
    totals.passes += 40;
    counts.EndFrame(totals);
  }
  EXPECT_EQ(counts.steadyFrames(), 0u);
  struct Frame {
    uint64_t submissions, waits;
    double blockedSeconds;
    uint64_t passes, notStored, barriers;
  };
  // The sums are 8 submissions, 2 waits, 3 ms, 42 passes, 6 not stored and 82 barriers; divided by
  // 4 they give the averages below.
  const Frame frames[] = {
      {2, 0, 0.0, 10, 2, 20}, {2, 1, 0.002, 12, 2, 22}, {3, 1, 0.001, 10, 1, 20}, {1, 0, 0.0, 10, 1, 20}};
  for (const Frame& f : frames) {
    totals.submissions += f.submissions;
    totals.waits += f.waits;
    totals.blockedSeconds += f.blockedSeconds;
    totals.passes += f.passes;
    totals.attachmentsNotStored += f.notStored;
    totals.imageBarriers += f.barriers;
    counts.EndFrame(totals);
  }
  EXPECT_EQ(counts.steadyFrames(), 4u);
  // A warm-up frame counted by mistake would raise this to 4.
  EXPECT_EQ(counts.mostWaitsInAFrame(), 1u);
  EXPECT_EQ(counts.Summary(),
            "queue per steady frame (4 frames): 2.00 submissions, 0.50 CPU waits (at most 1 in a frame, 0 for the "
            "newest submission), 0.750 ms blocked; 10.50 rendering passes (1.50 attachments not stored), 20.50 "
            "image barriers");
}

}  // namespace
}  // namespace device

/*
 * Turns the queue's running totals into averages per frame. EndFrame subtracts the totals kept
 * from the previous call and adds the difference to a sum; Summary divides that sum by the number
 * of frames counted.
 */
#include "device/FrameQueueCounts.h"

#include <algorithm>
#include <cstdio>

namespace device {

void FrameQueueCounts::EndFrame(const gpu::QueueCounts& totals) {
  // With kWarmUpFrames at 10, the first ten calls only move last_ forward. The eleventh is the
  // first one counted, measured against the tenth.
  if (seen_++ >= kWarmUpFrames) {
    ++frames_;
    const uint64_t waits = totals.waits - last_.waits;
    sum_.submissions += totals.submissions - last_.submissions;
    sum_.waits += waits;
    sum_.waitsForNewest += totals.waitsForNewest - last_.waitsForNewest;
    sum_.blockedSeconds += totals.blockedSeconds - last_.blockedSeconds;
    sum_.passes += totals.passes - last_.passes;
    sum_.attachmentsNotStored += totals.attachmentsNotStored - last_.attachmentsNotStored;
    sum_.imageBarriers += totals.imageBarriers - last_.imageBarriers;
    mostWaits_ = std::max(mostWaits_, waits);
  }
  // Stored during warm-up as well, or the first counted frame would take in all the start-up work.
  last_ = totals;
}

std::string FrameQueueCounts::Summary() const {
  // Without this return the averages below would divide by zero.
  if (frames_ == 0) return "queue: no steady frame yet";
  const double n = static_cast<double>(frames_);
  char line[320];
  std::snprintf(line, sizeof line,
                "queue per steady frame (%llu frames): %.2f submissions, %.2f CPU waits (at most %llu in a frame, "
                "%llu for the newest submission), %.3f ms blocked; %.2f rendering passes (%.2f attachments not "
                "stored), %.2f image barriers",
                static_cast<unsigned long long>(frames_), sum_.submissions / n, sum_.waits / n,
                static_cast<unsigned long long>(mostWaits_), static_cast<unsigned long long>(sum_.waitsForNewest),
                sum_.blockedSeconds * 1000.0 / n, sum_.passes / n, sum_.attachmentsNotStored / n,
                sum_.imageBarriers / n);
  return line;
}

}  // namespace device

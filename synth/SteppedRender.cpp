#include "synth/SteppedRender.h"

#include <algorithm>
#include <climits>

namespace synth {
namespace {

constexpr int32_t kMaxBlockFrames = Synthesizer::kMaxBlockFrames;

// The idle audio thread's play cursor: `step` more frames each wake-up.
struct StepDrive {
  explicit StepDrive(int32_t freed) : step(std::clamp(freed, 1, kMaxBlockFrames)) {}
  int32_t step;
  int64_t done = 0;
  int64_t cursor = 0;
  int32_t idleSteps = 0;
};

// One wake-up of the drive, rendering no further than `limit`; false once
// the song has rendered nothing for longer than any row can hold, or the
// sink stopped the render.
bool DriveStep(Synthesizer& synthesizer, StepDrive& drive, int64_t limit, float* block, const BlockSink& sink) {
  const int64_t available = std::min({drive.cursor - drive.done, int64_t(kMaxBlockFrames), limit - drive.done});
  const int32_t n = synthesizer.RenderNext(block, int32_t(available));
  if (n > 0 && sink && !sink(block, n)) return false;
  synthesizer.FinishFrames(n);
  drive.done += n;
  drive.cursor += drive.step;
  // A song whose rows hold no frames renders nothing, ever.
  drive.idleSteps = n > 0 ? 0 : drive.idleSteps + 1;
  return drive.idleSteps <= 2 + kMaxBlockFrames / drive.step;
}

}  // namespace

void RenderStepped(Synthesizer& synthesizer, int64_t frames, int32_t step, float* block, const BlockSink& sink) {
  StepDrive drive(step);
  while (drive.done < frames && DriveStep(synthesizer, drive, frames, block, sink)) {
  }
}

int64_t RenderSilently(Synthesizer& synthesizer, int64_t from, int32_t step, float* block) {
  StepDrive drive(step);
  // Stops where the drive has nothing left over from a row cut, so whatever
  // renders next asks for the frames a drive from the start would.
  while ((drive.done < from || drive.cursor - drive.step != drive.done) &&
         DriveStep(synthesizer, drive, INT64_MAX, block, {})) {
  }
  return drive.done;
}

}  // namespace synth

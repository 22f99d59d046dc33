// Stereo feedback delay with separate dry, wet, length and feedback per
// channel. It runs in every block so its echoes outlive the input.
#pragma once

#include <vector>

#include "synth/klyMachine.h"

namespace synth {

class klyPlugDelay : public klyMachine {
 public:
  enum Param {
    kDryLeft,
    kDryRight,
    kWetLeft,
    kWetRight,
    kLengthLeft,  // in steps of kFramesPerLengthStep
    kLengthRight,
    kUnusedA,  // carried by songs, no effect on the sound
    kUnusedB,
    kFeedbackLeft,
    kFeedbackRight,
    kParamCount
  };
  static constexpr int32_t kFramesPerLengthStep = 340;
  static constexpr int32_t kLineFrames = 88200;

  explicit klyPlugDelay(const MachineBlock& block);
  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

 private:
  struct Line {
    std::vector<float> samples = std::vector<float>(kLineFrames, 0.0f);
    int32_t index = 0;
  };
  // One channel of one frame: read the echo, write input plus feedback.
  static float Step(Line& line, float x, double dry, double wet, double feedback, int32_t length);

  uint8_t params_[kParamCount] = {};
  Line left_, right_;
};

}  // namespace synth

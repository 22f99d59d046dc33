// Small songs written as song text, and probe machines that record how the
// sequencer and mixer drive them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "synth/MachineTypes.h"
#include "synth/SongText.h"
#include "synth/Synthesizer.h"
#include "synth/klyMachine.h"

namespace synth_test {

inline std::vector<uint8_t> Compile(std::string_view text) {
  std::vector<uint8_t> song;
  std::string error;
  EXPECT_TRUE(synth::CompileSongText(text, song, error)) << error;
  return song;
}

// Records every call. Generators (instrument types) write `value` over the
// buffer; other types add `value` to what was routed in, so a test can see
// both what arrived and what left.
class ProbeMachine : public synth::klyMachine {
 public:
  struct Call {
    int32_t frames;
    float firstSampleIn;
  };

  explicit ProbeMachine(const synth::MachineBlock& block)
      : klyMachine(block), generator_(synth::IsInstrumentType(block.type)), params_(size_t(block.paramsPerRow), 0) {}

  void AdvanceRow() override {
    ++advances;
    lastWritten = ApplyNextRow(params_.data(), int(params_.size()));
  }
  int32_t Process(float* buffer, int32_t frames, float level) override {
    calls.push_back({frames, buffer[0]});
    if (advances == 0) processedBeforeAdvance = true;
    for (int32_t k = 0; k < 2 * frames; ++k) buffer[k] = generator_ ? value : buffer[k] + value;
    return result;
  }

  uint8_t Param(int j) const { return params_[size_t(j)]; }

  float value = 0.25f;
  int32_t result = 1;
  int advances = 0;
  bool processedBeforeAdvance = false;
  uint64_t lastWritten = 0;
  std::vector<Call> calls;

 private:
  bool generator_;
  std::vector<uint8_t> params_;
};

inline synth::MachineCreator ProbeCreator() {
  return [](const synth::MachineBlock& block) { return std::make_unique<ProbeMachine>(block); };
}

inline ProbeMachine& Probe(synth::Synthesizer& s, int index) {
  auto* m = dynamic_cast<ProbeMachine*>(s.Machine(index));
  EXPECT_NE(m, nullptr) << "machine " << index;
  return *m;
}

// Loads `text` with probe machines; keeps the song bytes alive beside the
// synthesizer.
struct ProbeSong {
  explicit ProbeSong(std::string_view text) : bytes(Compile(text)) {
    std::string error;
    platform::Random random;
    EXPECT_TRUE(synth.LoadSong(bytes.data(), bytes.size(), random, &error, ProbeCreator())) << error;
  }
  // One step of the driving rule asking for `wanted` frames.
  int32_t Step(int32_t wanted) {
    int32_t n = synth.RenderNext(output.data(), wanted);
    synth.FinishFrames(n);
    return n;
  }

  std::vector<uint8_t> bytes;
  synth::Synthesizer synth;
  std::vector<float> output = std::vector<float>(2 * synth::Synthesizer::kMaxBlockFrames);
};

}  // namespace synth_test

// Regression pins: a fixed scenario per machine type and its output at a few
// frames, taken from the checked implementation. A change here means the
// machine sounds different; update a pin only for an intended change.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "synth/MachineFactory.h"
#include "tests/machines2/MachineFixture.h"

namespace machines2_test {
namespace {

constexpr uint8_t K = 255;
constexpr size_t kFrames = 4096;
constexpr size_t kPinnedFrames[] = {0, 1, 7, 100, 1000, 2500, 4095};

struct Golden {
  const char* name;
  uint8_t type;
  int columns;
  std::vector<Row> rows;
  bool effect;  // fed with a test signal; instruments render from silence
  float left[std::size(kPinnedFrames)];
};

// Two sines in each channel, different per channel, amplitude below 1.
Stereo TestSignal() {
  Stereo s(kFrames);
  for (size_t k = 0; k < kFrames; ++k) {
    s.L(k) = 0.6f * std::sin(0.031f * k) + 0.3f * std::sin(0.173f * k);
    s.R(k) = 0.5f * std::sin(0.047f * k + 1.0f) + 0.35f * std::sin(0.29f * k);
  }
  return s;
}

// clang-format off
const Golden kGoldens[] = {
    {"drum", synth::kDrumSynth, 0, {{10, 40, 20, 60, 30, 100, 90, 128, 12, 0, 20, 50, 16, 200, 220, 180, 140}}, false,
     {-0.146667451f, 0.539744139f, 0.108982347f, -0.444752395f, 0.104933232f, 0.520757318f, -0.183405951f}},
    {"clipper", synth::kClipper, 0, {{40, 150}}, true,
     {0.0f, 0.180416599f, 0.588235319f, -0.588235319f, -0.588235319f, 0.588235319f, 0.588235319f}},
    {"chorus", synth::kChorus, 0, {{25, 120, 1}}, true,
     {1e-24f, 0.0702385232f, 0.409971148f, -0.274983913f, 0.416452318f, 0.428049117f, 1.15381289f}},
    {"foldback", synth::kFoldback, 0, {{3, 120, 200}}, true,
     {0.0f, 0.152872086f, 0.211179078f, -0.391906977f, -0.350828528f, 0.413717628f, 0.391836315f}},
    {"reverb", synth::kReverb, 0, {{180, 140, 150, 170, 0}}, true,
     {6.40522948e-24f, 0.152413011f, 0.889610589f, -0.596697092f, -0.614060819f, 0.829093456f, 1.57066286f}},
    {"saw", synth::kSawSynth, 2, {{131, 140, 3, 4, 150, 1, 2, 1, 40, 120, 30, 60, 40, 0x41, 0x48}}, false,
     {0.0f, 9.91857632e-06f, 0.00220041792f, 0.017975349f, 0.173467338f, 0.0480848625f, 0.0157429539f}},
    {"stutter gate", synth::kStutter, 0, {{1, 6, K, K, K, K, K, K}}, true,
     {0.0f, 0.0702385232f, 0.409971148f, -0.274983913f, -0.134492934f, 0.258693367f, 0.0f}},
    {"stutter repeat", synth::kStutter, 0, {{2, K, 5, 1, K, K, K, K}}, true,
     {0.0f, 0.0702385232f, 0.409971148f, -0.274983913f, -0.045152843f, -0.796231627f, 0.161527306f}},
    {"stutter crush", synth::kStutter, 0, {{3, K, K, K, 11, 3, K, K}}, true,
     {0.0f, 0.0f, 0.34375f, -0.25f, -0.25f, 0.21875f, 0.25f}},
    {"stutter stretch", synth::kStutter, 0, {{4, K, K, K, K, K, 90, 20}}, true,
     {0.0f, 0.0702385232f, 0.409971148f, -0.274983913f, 0.0360752344f, -0.303426176f, -0.0705776066f}},
};
// clang-format on

TEST(GoldenOutput, EachTypeRendersItsPinnedSamples) {
  for (const Golden& g : kGoldens) {
    std::unique_ptr<synth::DspTables> tables = MakeTables();
    std::unique_ptr<BlockBytes> bytes = MakeBlock(g.type, g.rows, g.columns, tables.get());
    std::unique_ptr<synth::klyMachine> machine = synth::CreateMachine(bytes->block);
    ASSERT_NE(machine, nullptr) << g.name;
    machine->AdvanceRow();
    Stereo s = g.effect ? TestSignal() : Stereo(kFrames);
    // Two blocks, so block boundaries are part of what is pinned.
    machine->Process(s.data(), 1500, 1.0f);
    machine->Process(s.data() + 3000, int32_t(kFrames - 1500), 1.0f);
    std::string actual;
    for (size_t i = 0; i < std::size(kPinnedFrames); ++i) {
      char text[32];
      std::snprintf(text, sizeof text, "%.9g, ", s.L(kPinnedFrames[i]));
      actual += text;
    }
    for (size_t i = 0; i < std::size(kPinnedFrames); ++i) {
      const float want = g.left[i];
      EXPECT_NEAR(s.L(kPinnedFrames[i]), want, 1e-6f + 1e-5f * std::fabs(want))
          << g.name << " frame " << kPinnedFrames[i] << "; actual row: {" << actual << "}";
    }
  }
}

}  // namespace
}  // namespace machines2_test

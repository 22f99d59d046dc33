// The modulated delay machine: line length, add mode and unknown modes.
#include <gtest/gtest.h>

#include <cmath>

#include "synth/machines/klyPlugChorus.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using synth::kChorus;

// Depth 0 reads one whole line back, 88200 frames. The input is 50 frames longer than the line so
// that its start can be seen coming out again.
TEST(Chorus, DepthZeroReadsALineLengthBack) {
  auto l = Load<synth::klyPlugChorus>(kChorus, {{0, 0, synth::klyPlugChorus::kReplace}});
  const size_t n = synth::klyPlugChorus::kLineFrames + 50;
  Stereo input = Ramp(n, 1e-5f);
  Stereo s = input;
  Render(*l.machine, s);
  for (size_t k : {size_t(0), size_t(1000), size_t(88199)}) EXPECT_NEAR(s.L(k), 0.0f, 1e-20f);
  for (size_t k = 0; k < 50; ++k) {
    EXPECT_NEAR(s.L(88200 + k), input.L(k), 1e-12f);
    EXPECT_NEAR(s.R(88200 + k), input.L(k), 1e-12f);  // the delayed signal is the left one
  }
}

TEST(Chorus, AddModeDoublesAConstantOnceTheLineIsFull) {
  auto l = Load<synth::klyPlugChorus>(kChorus, {{30, 254, synth::klyPlugChorus::kAdd}});
  Stereo s(2000, 0.25f, 0.25f);
  Render(*l.machine, s);
  EXPECT_FLOAT_EQ(s.L(0), 0.25f);  // nothing recorded yet
  // Checks frames 540, 637 and so on up to 1995. By then the delayed value is 0.25 too, and adding
  // it to the dry 0.25 gives 0.5.
  for (size_t k = 540; k < 2000; k += 97) {
    EXPECT_FLOAT_EQ(s.L(k), 0.5f) << k;
    EXPECT_FLOAT_EQ(s.R(k), 0.5f) << k;
  }
}

// The first row's mode 9 must leave the audio unchanged yet still record it, so the second row
// finds history to play.
TEST(Chorus, UnknownModeKeepsRecordingSoTheRecentPastPlaysAtOnce) {
  auto l = Load<synth::klyPlugChorus>(kChorus, {{0, 10, 9}, {0, 10, synth::klyPlugChorus::kReplace}});
  Stereo first = Ramp(100);
  Stereo dry = first;
  Render(*l.machine, first);
  EXPECT_EQ(first.samples, dry.samples);
  l.machine->AdvanceRow();
  Stereo second(20);  // rate 0: the delay holds at 1.1 x depth = 11 frames
  Render(*l.machine, second);
  // Frame k here is frame 100 + k overall, so 11 frames back is 89 + k. From k = 11 on the read
  // reaches this block's own silence.
  for (size_t k = 0; k < 11; ++k) EXPECT_FLOAT_EQ(second.L(k), float(89 + k)) << k;
  for (size_t k = 11; k < 20; ++k) EXPECT_NEAR(second.L(k), 0.0f, 1e-20f);
}

}  // namespace
}  // namespace machines_test

/*
 * Checks the sequencer's row timing and the mixer's routing by loading small text songs with probe
 * machines that log their calls. A step is RenderNext followed by FinishFrames with the frame
 * count it returned; once a row's frames are used up, the next row ticks. So a fresh song's first
 * step yields 0 frames and only ticks, and a test that wants sound must step twice. The last two
 * tests feed samples straight to the mixing and conversion arithmetic, with no song.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "synth/SongReader.h"
#include "tests/synth/SongFixtures.h"

namespace synth_test {
namespace {

std::string Header(int tempo = 126) { return "tempo " + std::to_string(tempo) + "\nrows-per-beat 4\n"; }
// Thirteen fixed cells plus one note cell, so it fits only a saw-synth with columns 1. It must
// stay above kRouting, whose initialiser reads it: globals in one file are built in order of
// definition.
const std::string kSawRow = " 0 0 0 0 0 0 0 0 0 0 0 0 0 ...\n";

TEST(Sequencer, SamplesPerRowAndTheMasterTrackTempo) {
  struct Case {
    int tempo;
    const char* masterRows;
    int expectedAfterFirstTick;
  };
  // A row lasts 44100 * 60 / (tempo * rows per beat) frames: 2646000 / (126 * 4) = 5250. Master
  // cells are volume, rows per beat and tempo, so "- 2 -" halves the rows per beat and doubles
  // that to 10500.
  const Case cases[] = {
      {126, "", 5250},
      {125, "", 5292},
      {126, "- - 140\n", 4725},  // takes effect for the row that starts at that tick
      {126, "- 2 -\n", 10500},
  };
  for (const Case& c : cases) {
    ProbeSong song(Header(c.tempo) + "machine 0 master\n" + c.masterRows + "end\n");
    EXPECT_EQ(song.synth.SamplesPerRow(), synth::SamplesPerRow(c.tempo, 4));
    EXPECT_EQ(song.synth.FramesLeftInRow(), 0);
    song.synth.RowTick();
    EXPECT_EQ(song.synth.FramesLeftInRow(), c.expectedAfterFirstTick) << c.tempo << " " << c.masterRows;
  }
}

TEST(Sequencer, MasterTrackRowsApplyInOrderThenHold) {
  // Row two's tempo of 140 gives 4725 frames while its "-" keeps volume 200. Ticks four and five
  // lie past the track, so row three's values stay, yet the row counter goes on.
  ProbeSong song(Header() + "machine 0 master\n 200 - -\n - - 140\n 100 - 126\nend\n");
  int volumes[5], samples[5];
  for (int k = 0; k < 5; ++k) {
    song.synth.RowTick();
    volumes[k] = song.synth.MasterVolume();
    samples[k] = song.synth.SamplesPerRow();
  }
  EXPECT_EQ(std::vector<int>(volumes, volumes + 5), (std::vector<int>{200, 200, 100, 100, 100}));
  EXPECT_EQ(std::vector<int>(samples, samples + 5), (std::vector<int>{5250, 4725, 5250, 5250, 5250}));
  EXPECT_EQ(song.synth.RowCounter(), 5);
}

TEST(Sequencer, TheLastMasterBlockIsTheMasterTrackAndAnEmptyOneChangesNothing) {
  struct Case {
    const char* machines;
    std::vector<int> volumes;  // after each of three ticks
  };
  // 254 is the volume with no master row applied. In the last case machine 0's 10 is ignored too,
  // because the empty block after it is the master track.
  const Case cases[] = {
      {"machine 0 master\nend\n", {254, 254, 254}},
      {"machine 0 master\n 10 - -\nend\nmachine 1 master\n 20 - -\n 30 - -\nend\n", {20, 30, 30}},
      {"machine 0 master\n 10 - -\nend\nmachine 1 master\nend\n", {254, 254, 254}},
  };
  for (const Case& c : cases) {
    ProbeSong song(Header() + c.machines);
    std::vector<int> volumes;
    for (int k = 0; k < 3; ++k) {
      song.synth.RowTick();
      volumes.push_back(song.synth.MasterVolume());
      EXPECT_EQ(song.synth.SamplesPerRow(), 5250);
    }
    EXPECT_EQ(volumes, c.volumes) << c.machines;
  }
}

TEST(Sequencer, FirstStepTicksBeforeAnyAudio) {
  ProbeSong song(Header() + "machine 0 master\nend\nmachine 1 saw-synth start 0 end 100 columns 1\n" + kSawRow +
                 "end\n");
  ProbeMachine& saw = Probe(song.synth, 1);
  EXPECT_EQ(song.Step(1000), 0);
  EXPECT_TRUE(saw.calls.empty());
  EXPECT_EQ(saw.advances, 1);
  EXPECT_EQ(song.synth.RowCounter(), 1);
  EXPECT_EQ(song.Step(1000), 1000);
  EXPECT_FALSE(saw.processedBeforeAdvance);
  ASSERT_EQ(saw.calls.size(), 1u);
}

TEST(Sequencer, StepsNeverCrossARowBoundary) {
  ProbeSong song(Header() + "machine 0 master\nend\nmachine 1 saw-synth start 0 end 100 columns 1\n" + kSawRow +
                 "end\n");
  ProbeMachine& saw = Probe(song.synth, 1);
  std::vector<int32_t> steps;
  for (int k = 0; k < 5; ++k) steps.push_back(song.Step(8000));
  EXPECT_EQ(steps, (std::vector<int32_t>{0, 5250, 5250, 5250, 5250}));
  EXPECT_EQ(song.synth.RowCounter(), 5);
  // The fifth step's FinishFrames has already ticked the next row, so a whole row is waiting.
  // RenderNext does not tick here, which is why advances stays at 5.
  EXPECT_EQ(song.synth.RenderNext(song.output.data(), 100000), 5250) << "a block is at most a row";
  EXPECT_EQ(saw.advances, 5);
}

TEST(Mixer, InstrumentsRenderOnlyInsideTheirRowWindow) {
  ProbeSong song(Header() + "machine 0 master\nend\nmachine 1 saw-synth start 2 end 3 columns 1\n" + kSawRow + "end\n");
  ProbeMachine& saw = Probe(song.synth, 1);
  song.Step(1);
  std::vector<bool> rendered;  // while rowCounter is 1, 2, 3, 4
  for (int row = 1; row <= 4; ++row) {
    size_t before = saw.calls.size();
    EXPECT_EQ(song.synth.RowCounter(), row);
    // Asking for 6000 frames uses up the whole 5250-frame row and ticks the next, so each pass
    // sees one counter value. Start 2 and end 3 are both inside the window.
    song.Step(6000);
    rendered.push_back(saw.calls.size() > before);
  }
  EXPECT_EQ(rendered, (std::vector<bool>{false, true, true, false}));
}

// One instrument feeding effects of each render rule; probes add 0.25.
const std::string kRouting = Header() + R"(
machine 0 master
end
machine 1 saw-synth start 0 end 100 columns 1
)" + kSawRow + R"(end
machine 2 clipper
  0 0
end
machine 3 clipper
  0 0
end
machine 4 delay
  0 0 0 0 0 0 0 0 0 0
end
)";

float RenderOneFrame(ProbeSong& song) {
  song.Step(1);
  song.Step(1);
  return song.output[0];
}

TEST(Mixer, RoutesAlongConnectionsWithTheirGain) {
  struct Case {
    const char* name;
    const char* routing;
    float master;           // first sample of the master bus
    std::vector<int> runs;  // Process calls of machines 2, 3, 4
  };
  // The chain gives 0.25 from the saw plus 0.25 added by machine 2. At gain 0 only the added 0.25
  // is left, but machine 2 still runs. Clippers run only when fed, while the delay runs in every
  // case.
  const Case cases[] = {
      {"chain", "order 1 2 3 4 0\nconnect 1 2 255\nconnect 2 0 255\n", 0.5f, {1, 0, 1}},
      {"gain 0 still feeds", "order 1 2 3 4 0\nconnect 1 2 0\nconnect 2 0 255\n", 0.25f, {1, 0, 1}},
      {"twice to one place", "order 1 2 3 4 0\nconnect 1 0 255\nconnect 1 0 255\n", 0.5f, {0, 0, 1}},
      {"half gain", "order 1 2 3 4 0\nconnect 1 0 128\n", float(0.25 * float(128 / 255.0)), {0, 0, 1}},
      // Machine 2 runs before its source: what 1 sends arrives too late and
      // the next block clears it.
      {"order violation", "order 2 1 3 4 0\nconnect 1 2 255\nconnect 2 0 255\n", 0.0f, {0, 0, 1}},
      {"always-rendered delay sees only what was routed", "order 1 4 2 3 0\nconnect 4 0 255\n", 0.25f, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    ProbeSong song(kRouting + c.routing);
    float master = RenderOneFrame(song);
    EXPECT_FLOAT_EQ(master, c.master) << c.name;
    for (int m = 2; m <= 4; ++m)
      EXPECT_EQ(int(Probe(song.synth, m).calls.size()), c.runs[size_t(m - 2)]) << c.name << " machine " << m;
  }
}

TEST(Mixer, MachineReportingNoOutputFeedsNobody) {
  ProbeSong song(kRouting + "order 1 2 3 4 0\nconnect 1 2 255\nconnect 2 0 255\n");
  // A zero result discards the block: the probe still writes 0.25, but nothing is mixed onward.
  Probe(song.synth, 1).result = 0;
  EXPECT_EQ(RenderOneFrame(song), 0.0f);
  EXPECT_TRUE(Probe(song.synth, 2).calls.empty());
  EXPECT_FALSE(song.synth.Fed(2));
}

TEST(Mixer, MixAddSumsInDoublePrecision) {
  // In single precision the product rounds to 1 + 2^-22 and cancels exactly;
  // at double precision the 2^-46 survives into the stored float.
  float source = 1.0f + std::ldexp(1.0f, -23);
  float destination = -(1.0f + std::ldexp(1.0f, -22));
  synth::Synthesizer::MixAdd(&source, &destination, source, 1);
  EXPECT_EQ(destination, std::ldexp(1.0f, -46));
}

TEST(Conversion, MasterVolumeScalesAndClamps) {
  synth::Synthesizer s;  // master volume 254 until a master row changes it
  const float in[] = {1.0f, 0.5f, 2.0f, -2.0f, -0.5f, 0.0f, std::nanf("")};
  // The scale is 127 * volume, so 1.0 gives 127 * 254 = 32258. 2.0 would give 64516 and is
  // clamped, and NaN becomes 0.
  const int16_t expected[] = {32258, 16129, 32767, -32768, -16129, 0, 0};
  int16_t out[7];
  s.ConvertToPcm16(in, out, 7);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(out[k], expected[k]) << in[k];
}

}  // namespace
}  // namespace synth_test

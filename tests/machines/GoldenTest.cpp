// Regression pins: a fixed scenario per machine type and its output at a
// few frames. The numbers were taken from this implementation after the
// behaviour tests beside this file had checked its arithmetic; they guard
// against unintended changes, they do not define the sound. Update a pin
// only for an intended change; VELL_PRINT_GOLDENS=1 prints the new values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Random.h"
#include "synth/MachineFactory.h"
#include "synth/MachineTypes.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using namespace synth;

// In a parameter byte 255 keeps the current value, so each stutter row below sets just the
// parameters its effect uses.
constexpr uint8_t K = 255;

enum class Scenario {
  // Broadband noise plus a sine through the machine in song-sized blocks,
  // left and right probed at kProbeFrames after a warm-up; no shared tables.
  kNoiseAfterWarmUp,
  // Two sines per channel (or silence, for instruments) in two blocks, so
  // the block boundary is pinned too; the left channel at kPinnedFrames,
  // with the shared tables a song load builds.
  kSinesInTwoBlocks,
  // The same block split and pinned frames with zero input, for machines that make their own
  // sound.
  kSilenceInTwoBlocks,
};

// Offsets from the end of the warm-up. Each one gives a left and a right value, so a noise
// scenario needs eight pins.
constexpr int kProbeFrames[] = {0, 101, 257, 1009};
// One more than the last probe frame, so that frame 1009 is still rendered. Raise it when a later
// probe is added.
constexpr int kProbeSpan = 1010;
constexpr size_t kTwoBlockFrames = 4096;
// The blocks meet at frame 1500, so five pins lie in the first block and two in the second. The
// last pin is the last frame of the buffer.
constexpr size_t kPinnedFrames[] = {0, 1, 7, 100, 1000, 2500, 4095};

struct Golden {
  const char* name;
  uint8_t type;
  // The number of note bytes that end each row, after the parameters. The saw entry has two
  // columns and ends in 0x41, 0x48; entries with 0 have parameters alone.
  int noteColumns;
  std::vector<Row> rows;
  Scenario scenario;
  int warmUp;  // frames rendered before the first probe (kNoiseAfterWarmUp)
  // Eight values, left and right in turn, for the noise scenario, and seven left-channel values
  // for the two-block ones. The test stops on any other length.
  std::vector<float> pins;
};

// The noise comes from a local generator, so the input doesn't depend on the platform's random
// functions. Unsigned wrap-around is part of the recurrence. The top 24 bits fit a float exactly
// and map to -1 up to just below 1. Each channel draws its own noise but shares the sine, since i
// / 2 is the frame number, and the sum stays within 0.9.
Frames NoisySine(size_t frames) {
  Frames f(2 * frames);
  uint32_t seed = 11;
  for (size_t i = 0; i < f.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    f[i] = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) +
           0.4f * static_cast<float>(std::sin(0.013 * double(i / 2)));
  }
  return f;
}

// Two sines in each channel, different per channel, amplitude below 1.
Stereo TwoSines() {
  Stereo s(kTwoBlockFrames);
  for (size_t k = 0; k < kTwoBlockFrames; ++k) {
    s.L(k) = 0.6f * std::sin(0.031f * k) + 0.3f * std::sin(0.173f * k);
    s.R(k) = 0.5f * std::sin(0.047f * k + 1.0f) + 0.35f * std::sin(0.29f * k);
  }
  return s;
}

std::vector<int16_t> GoldenWave() {
  std::vector<int16_t> wave(30000);
  // The two amplitudes add up to at most 18000, well inside the 16-bit range.
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = int16_t(12000 * std::sin(i * 0.031) + 6000 * std::sin(i * 0.177));
  return wave;
}

// Builds the machine on one row, runs it through the warm-up and the probe span in one go, then
// picks out the probes. An empty result means no machine was created, which the caller sees as a
// length mismatch.
std::vector<float> RenderAfterWarmUp(const Golden& g) {
  FixtureBank bank;
  // The offset 100 must match the one in the granular header below, or that machine would find no
  // wave.
  bank.Add(100, GoldenWave());
  std::vector<uint8_t> header;
  // Little-endian fields after the flags and the root key: wave offset 100, loop start 50 and loop
  // end 0x7530, which is 30000, the length of GoldenWave.
  if (g.type == kGranular) header = {1, 60, 100, 0, 0, 0, 50, 0, 0, 0, 0x30, 0x75, 0, 0};  // loop 50..30000
  // Seeded before the machine exists, so random draws made while it is created or played repeat
  // from run to run.
  platform::Srand(99);
  // Declared ahead of the machine, so the bank and the block are destroyed after it.
  Block block(g.type, g.rows, g.noteColumns, header, &bank);
  std::unique_ptr<klyMachine> machine = CreateMachine(*block);
  if (!machine) return {};
  machine->AdvanceRow();
  // 5250 frames are one row at 126 beats per minute and 4 rows a beat: 44100 x 60 / 126 / 4. The
  // delay entry renders 22000 + 1010 frames, which makes four full blocks and one of 2010. The row
  // is advanced once, so the patch holds for all of them.
  const Frames out = Feed(*machine, NoisySine(size_t(g.warmUp + kProbeSpan)), 5250);
  std::vector<float> probes;
  for (int p : kProbeFrames) {
    // Samples are interleaved: with a warm-up of 3000, probe 101 reads index 6202 for the left
    // channel and 6203 for the right.
    probes.push_back(out[2 * size_t(g.warmUp + p)]);
    probes.push_back(out[2 * size_t(g.warmUp + p) + 1]);
  }
  return probes;
}

// Renders 4096 frames in place as blocks of 1500 and 2596, so state carried wrongly from one
// Process call to the next shows in the pins at 2500 and 4095.
std::vector<float> RenderInTwoBlocks(const Golden& g) {
  // The block is given a raw pointer to the tables, so they are declared first and destroyed last.
  std::unique_ptr<DspTables> tables = MakeTables();
  std::unique_ptr<Block> bytes = MakeBlock(g.type, g.rows, g.noteColumns, tables.get());
  std::unique_ptr<klyMachine> machine = CreateMachine(bytes->block);
  if (!machine) return {};
  machine->AdvanceRow();
  Stereo s = g.scenario == Scenario::kSinesInTwoBlocks ? TwoSines() : Stereo(kTwoBlockFrames);
  machine->Process(s.data(), 1500, 1.0f);
  // The pointer moves by 3000 samples because 1500 stereo frames hold two samples each.
  machine->Process(s.data() + 3000, int32_t(kTwoBlockFrames - 1500), 1.0f);
  std::vector<float> probes;
  for (size_t frame : kPinnedFrames) probes.push_back(s.L(frame));
  return probes;
}

// The last byte, 0x31, is the note for the single column; the 29 before it are parameters.
Row WaveSynthPatch() {
  return {5,  2,   200, 128, 5, 150, 140, 1, 100, 116, 60, 1,   120, 40,  2,
          20, 180, 4,   10,  5, 30,  100, 4, 10,  160, 60, 140, 0,   200, 0x31};
}
// Seventeen parameters, then the note 0x41, whose base step is 1 with the root key 60 set in the
// header.
Row GranularPatch() { return {3, 128, 40, 200, 60, 200, 20, 60, 60, 200, 80, 80, 100, 80, 200, 150, 120, 0x41}; }

// clang-format off
const Golden kGoldens[] = {
    {"filter band-pass", kFilter, 0, {{3, 13, 244}}, Scenario::kNoiseAfterWarmUp, 3000,
     {-0.00711529423f, 0.00191616151f, 0.00905724708f, 0.00979101844f, 0.00580370799f, 0.0169929322f, -0.0187599473f, -0.00699635455f}},
    {"filter low-pass", kFilter, 0, {{1, 5, 128}}, Scenario::kNoiseAfterWarmUp, 3000,
     {0.248964354f, 0.204953894f, 0.141806841f, 0.185978785f, -0.219177514f, -0.236278385f, 0.234152243f, 0.264900744f}},
    {"delay", kDelay, 0, {{200, 200, 192, 192, 32, 64, 0, 0, 16, 16}}, Scenario::kNoiseAfterWarmUp, 22000,
     {-0.360924751f, 0.23059018f, -0.601386428f, -0.928881288f, -0.477180213f, -0.139934987f, 0.368869632f, -0.431150138f}},
    {"compressor", kCompressor, 0, {{97, 3, 37}}, Scenario::kNoiseAfterWarmUp, 100,
     {1.57439446f, 1.32283759f, 1.23175681f, 0.220142081f, -1.12604547f, -0.164788768f, 0.792732f, 1.51804972f}},
    {"equalizer", kEqualizer, 0, {{1, 138, 128, 254, 0, 65, 0, 208, 0}}, Scenario::kNoiseAfterWarmUp, 3000,
     {0.666543365f, 0.224117756f, -0.369585723f, -0.0902799964f, -0.477774203f, 0.407351434f, -0.7848593f, -0.0769051909f}},
    {"equalizer high cut", kEqualizer, 0, {{128, 128, 42, 254, 0, 65, 0, 208, 0}}, Scenario::kNoiseAfterWarmUp, 3000,
     {0.768704653f, 0.740512252f, 0.313357502f, 0.118441254f, -0.422051281f, -0.593394041f, 0.317711413f, 0.108068198f}},
    {"freeverb", kFreeverb, 0, {{200, 120, 230, 60, 128}}, Scenario::kNoiseAfterWarmUp, 8000,
     {0.848941386f, 0.495874166f, -2.75282407f, -1.90324116f, 1.51002085f, -0.386402726f, -0.926009834f, -3.33057117f}},
    {"ensemble", kEnsemble, 0, {{200, 120, 60, 40, 60, 50, 60, 3}}, Scenario::kNoiseAfterWarmUp, 6000,
     {1.64107096f, -0.301146299f, -1.13693619f, 0.678628087f, -0.228525385f, 0.220941126f, -0.914709449f, 1.15356445f}},
    {"wave synth", kWaveSynth, 1, {WaveSynthPatch()}, Scenario::kNoiseAfterWarmUp, 3000,
     {0.00902596675f, 0.00989697874f, -0.0181399286f, -0.00592406094f, -0.0504259095f, -0.0229364149f, -0.0289315563f, -0.0300413631f}},
    {"granular", kGranular, 1, {GranularPatch()}, Scenario::kNoiseAfterWarmUp, 12000,
     {-0.431876928f, -0.387051553f, 0.276925504f, 0.25550589f, -0.525030911f, -0.589468539f, -0.252492756f, -0.215611577f}},
    {"drum", kDrumSynth, 0, {{10, 40, 20, 60, 30, 100, 90, 128, 12, 0, 20, 50, 16, 200, 220, 180, 140}}, Scenario::kSilenceInTwoBlocks, 0,
     {-0.146667451f, 0.539744139f, 0.108982347f, -0.444752395f, 0.104933232f, 0.520757318f, -0.183405951f}},
    {"clipper", kClipper, 0, {{40, 150}}, Scenario::kSinesInTwoBlocks, 0,
     {0.0f, 0.180416599f, 0.588235319f, -0.588235319f, -0.588235319f, 0.588235319f, 0.588235319f}},
    {"chorus", kChorus, 0, {{25, 120, 1}}, Scenario::kSinesInTwoBlocks, 0,
     {1e-24f, 0.0702385232f, 0.409971148f, -0.274983913f, 0.416452318f, 0.428049117f, 1.15381289f}},
    {"foldback", kFoldback, 0, {{3, 120, 200}}, Scenario::kSinesInTwoBlocks, 0,
     {0.0f, 0.152872086f, 0.211179078f, -0.391906977f, -0.350828528f, 0.413717628f, 0.391836315f}},
    {"reverb", kReverb, 0, {{180, 140, 150, 170, 0}}, Scenario::kSinesInTwoBlocks, 0,
     {6.40522948e-24f, 0.152413011f, 0.889610589f, -0.596697092f, -0.614060819f, 0.829093456f, 1.57066286f}},
    {"saw", kSawSynth, 2, {{131, 140, 3, 4, 150, 1, 2, 1, 40, 120, 30, 60, 40, 0x41, 0x48}}, Scenario::kSilenceInTwoBlocks, 0,
     {0.0f, 9.91857632e-06f, 0.00220041792f, 0.017975349f, 0.173467338f, 0.0480848625f, 0.0157429539f}},
    {"stutter gate", kStutter, 0, {{1, 6, K, K, K, K, K, K}}, Scenario::kSinesInTwoBlocks, 0,
     {0.0f, 0.0702385232f, 0.409971148f, -0.274983913f, -0.134492934f, 0.258693367f, 0.0f}},
    {"stutter repeat", kStutter, 0, {{2, K, 5, 1, K, K, K, K}}, Scenario::kSinesInTwoBlocks, 0,
     {0.0f, 0.0702385232f, 0.409971148f, -0.274983913f, -0.045152843f, -0.796231627f, 0.161527306f}},
    {"stutter crush", kStutter, 0, {{3, K, K, K, 11, 3, K, K}}, Scenario::kSinesInTwoBlocks, 0,
     {0.0f, 0.0f, 0.34375f, -0.25f, -0.25f, 0.21875f, 0.25f}},
    {"stutter stretch", kStutter, 0, {{4, K, K, K, K, K, 90, 20}}, Scenario::kSinesInTwoBlocks, 0,
     {0.0f, 0.0702385232f, 0.409971148f, -0.274983913f, 0.0360752344f, -0.303426176f, -0.0705776066f}},
};
// clang-format on

TEST(MachineGoldens, OutputsMatchTheRegressionPins) {
  // Any value of the variable turns printing on, even 0 or an empty one.
  const bool print = std::getenv("VELL_PRINT_GOLDENS") != nullptr;
  for (const Golden& g : kGoldens) {
    const std::vector<float> got =
        g.scenario == Scenario::kNoiseAfterWarmUp ? RenderAfterWarmUp(g) : RenderInTwoBlocks(g);
    // A wrong length ends the whole test, so later entries aren't run. It also keeps the pin index
    // below inside both vectors, and it applies when printing too.
    ASSERT_EQ(got.size(), g.pins.size()) << g.name << ": no machine, or a pin row of the wrong length";
    std::string actual;
    for (float v : got) {
      char text[32];
      // Nine significant digits are enough to restore any float exactly.
      std::snprintf(text, sizeof text, "%.9gf, ", v);
      actual += text;
    }
    if (print) {
      // Printing replaces the comparison, so a run with the variable set says nothing about
      // whether the pins still hold.
      std::printf("    {%s},  // %s\n", actual.c_str(), g.name);
      continue;
    }
    // The tolerance is 1e-6 plus a hundred-thousandth of the pin: a pin of 0 allows 1e-6, and one
    // of -3.33 allows about 3.4e-5.
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], g.pins[i], 1e-6 + 1e-5 * std::fabs(g.pins[i]))
          << g.name << ", pin " << i << "; actual row: {" << actual << "}";
  }
}

}  // namespace
}  // namespace machines_test

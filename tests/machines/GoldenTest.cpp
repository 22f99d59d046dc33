// Regression pins: a few output samples per machine type after a warm-up,
// on a fixed input or note. The numbers were taken from this implementation
// after the behaviour tests beside this file had checked its arithmetic;
// they guard against unintended changes, they do not define the sound.
// Regenerate (after an intended change) with VELL_PRINT_GOLDENS=1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/Random.h"
#include "synth/MachineTypes.h"
#include "synth/machines/klyPlugCompressor.h"
#include "synth/machines/klyPlugDelay.h"
#include "synth/machines/klyPlugEnsemble.h"
#include "synth/machines/klyPlugEqualizer.h"
#include "synth/machines/klyPlugFilter.h"
#include "synth/machines/klyPlugFreeverb.h"
#include "synth/machines/klyPlugGranular.h"
#include "synth/machines/klyPlugWaveSynth.h"
#include "tests/machines/MachineFixture.h"

namespace machines_test {
namespace {

using namespace synth;

constexpr int kProbeFrames[] = {0, 101, 257, 1009};
constexpr int kProbeSpan = 1010;

Frames TestSignal(size_t frames) {
  Frames f(2 * frames);
  uint32_t seed = 11;
  for (size_t i = 0; i < f.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    f[i] = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) +
           0.4f * static_cast<float>(std::sin(0.013 * double(i / 2)));
  }
  return f;
}

std::vector<int16_t> GoldenWave() {
  std::vector<int16_t> wave(30000);
  for (size_t i = 0; i < wave.size(); ++i)
    wave[i] = int16_t(12000 * std::sin(i * 0.031) + 6000 * std::sin(i * 0.177));
  return wave;
}

struct Golden {
  const char* name;
  uint8_t type;
  std::vector<Row> rows;
  int noteColumns;
  int warmUp;  // frames rendered before the first probe
  float expected[8];  // left, right at each probe frame
};

std::vector<float> Render(const Golden& g) {
  FixtureBank bank;
  bank.Add(100, GoldenWave());
  std::vector<uint8_t> header;
  if (g.type == kGranular) header = {1, 60, 100, 0, 0, 0, 50, 0, 0, 0, 0x30, 0x75, 0, 0};  // loop 50..30000
  platform::Srand(99);
  Block block(g.type, g.rows, g.noteColumns, header, &bank);
  std::unique_ptr<klyMachine> machine;
  switch (g.type) {
    case kFilter: machine = std::make_unique<klyPlugFilter>(*block); break;
    case kDelay: machine = std::make_unique<klyPlugDelay>(*block); break;
    case kCompressor: machine = std::make_unique<klyPlugCompressor>(*block); break;
    case kEqualizer: machine = std::make_unique<klyPlugEqualizer>(*block); break;
    case kWaveSynth: machine = std::make_unique<klyPlugWaveSynth>(*block); break;
    case kFreeverb: machine = std::make_unique<klyPlugFreeverb>(*block); break;
    case kGranular: machine = std::make_unique<klyPlugGranular>(*block); break;
    case kEnsemble: machine = std::make_unique<klyPlugEnsemble>(*block); break;
  }
  machine->AdvanceRow();
  const Frames out = Feed(*machine, TestSignal(size_t(g.warmUp + kProbeSpan)), 5250);
  std::vector<float> probes;
  for (int p : kProbeFrames) {
    probes.push_back(out[2 * size_t(g.warmUp + p)]);
    probes.push_back(out[2 * size_t(g.warmUp + p) + 1]);
  }
  return probes;
}

Row WaveSynthPatch() {
  return {5, 2, 200, 128, 5, 150, 140, 1, 100, 116, 60, 1, 120, 40, 2, 20, 180, 4, 10,
          5, 30, 100, 4, 10, 160, 60, 140, 0, 200, 0x31};
}
Row GranularPatch() {
  return {3, 128, 40, 200, 60, 200, 20, 60, 60, 200, 80, 80, 100, 80, 200, 150, 120, 0x41};
}

const Golden kGoldens[] = {
    {"filter band-pass", kFilter, {{3, 13, 244}}, 0, 3000,
     {-0.00711529423f, 0.00191616151f, 0.00905724708f, 0.00979101844f, 0.00580370799f, 0.0169929322f, -0.0187599473f, -0.00699635455f}},
    {"filter low-pass", kFilter, {{1, 5, 128}}, 0, 3000,
     {0.248964354f, 0.204953894f, 0.141806841f, 0.185978785f, -0.219177514f, -0.236278385f, 0.234152243f, 0.264900744f}},
    {"delay", kDelay, {{200, 200, 192, 192, 32, 64, 0, 0, 16, 16}}, 0, 22000,
     {-0.360924751f, 0.23059018f, -0.601386428f, -0.928881288f, -0.477180213f, -0.139934987f, 0.368869632f, -0.431150138f}},
    {"compressor", kCompressor, {{97, 3, 37}}, 0, 100,
     {1.57439446f, 1.32283759f, 1.23175681f, 0.220142081f, -1.12604547f, -0.164788768f, 0.792732f, 1.51804972f}},
    {"equalizer", kEqualizer, {{1, 138, 128, 254, 0, 65, 0, 208, 0}}, 0, 3000,
     {0.666543365f, 0.224117756f, -0.369585723f, -0.0902799964f, -0.477774203f, 0.407351434f, -0.7848593f, -0.0769051909f}},
    {"equalizer high cut", kEqualizer, {{128, 128, 42, 254, 0, 65, 0, 208, 0}}, 0, 3000,
     {0.768704653f, 0.740512252f, 0.313357502f, 0.118441254f, -0.422051281f, -0.593394041f, 0.317711413f, 0.108068198f}},
    {"freeverb", kFreeverb, {{200, 120, 230, 60, 128}}, 0, 8000,
     {0.848941386f, 0.495874166f, -2.75282407f, -1.90324116f, 1.51002085f, -0.386402726f, -0.926009834f, -3.33057117f}},
    {"ensemble", kEnsemble, {{200, 120, 60, 40, 60, 50, 60, 3}}, 0, 6000,
     {1.64107096f, -0.301146299f, -1.13693619f, 0.678628087f, -0.228525385f, 0.220941126f, -0.914709449f, 1.15356445f}},
    {"wave synth", kWaveSynth, {WaveSynthPatch()}, 1, 3000,
     {0.00902596675f, 0.00989697874f, -0.0181399286f, -0.00592406094f, -0.0504259095f, -0.0229364149f, -0.0289315563f, -0.0300413631f}},
    {"granular", kGranular, {GranularPatch()}, 1, 12000,
     {-0.431876928f, -0.387051553f, 0.276925504f, 0.25550589f, -0.525030911f, -0.589468539f, -0.252492756f, -0.215611577f}},
};

TEST(MachineGoldens, OutputsMatchTheRegressionPins) {
  const bool print = std::getenv("VELL_PRINT_GOLDENS") != nullptr;
  for (const Golden& g : kGoldens) {
    const std::vector<float> got = Render(g);
    if (print) {
      std::printf("    {");
      for (float v : got) std::printf("%.9gf, ", v);
      std::printf("},  // %s\n", g.name);
      continue;
    }
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], g.expected[i], 1e-6 + 1e-5 * std::fabs(g.expected[i]))
          << g.name << ", probe " << i / 2 << (i % 2 ? " right" : " left");
  }
}

}  // namespace
}  // namespace machines_test

// Cost of each machine type in nanoseconds per stereo frame, at the
// settings the show's song gives it; then Freeverb beside sox's reverb on
// the same input; then whole songs rendered offline against real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "data/ProgramBank.h"
#include "platform/Random.h"
#include "synth/bank/SynthBank.h"
#include "synth/MachineFactory.h"
#include "synth/MachineTypes.h"
#include "synth/OfflineRender.h"
#include "synth/SongText.h"
#include "data/SongData.h"
#include "tests/machines/MachineFixture.h"
#include "synth/SampleRate.h"

namespace {

using machines_test::Block;
using machines_test::Frames;
using machines_test::Row;
using Clock = std::chrono::steady_clock;

constexpr int32_t kBlock = 5250;  // one row of the song

// Repeatable test input in interleaved stereo, noise plus a sine. The noise differs between left
// and right, while i / 2 gives both samples of a frame the same sine phase. The seed's top 24 bits
// divided by 2^23, less 1, lie between -1 and 1, so the sum stays within 0.6 either way.
Frames Signal(size_t frames) {
  Frames f(2 * frames);
  uint32_t seed = 3;
  for (size_t i = 0; i < f.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    f[i] = 0.3f * (float(seed >> 8) / 8388608.0f - 1.0f) + 0.3f * float(std::sin(0.02 * double(i / 2)));
  }
  return f;
}

// One machine as the song sets it up, fed (or playing) row after row as the
// sequencer drives it. Every 64 rows it starts afresh, so instruments are
// timed while their notes sound rather than long after they ended.
void RunMachine(benchmark::State& state, uint8_t type, const Row& settings, int noteColumns = 0,
                std::vector<uint8_t> header = {}) {
  constexpr int kRows = 64, kWarmUpRows = 4;
  // Static, so the bank is built once and shared by all the machine benchmarks.
  static const data::SynthBank bank;
  std::vector<Row> rows(kRows);  // empty rows keep every parameter
  rows[0] = settings;
  const Block block(type, rows, noteColumns, header, &bank);
  const Frames input = Signal(kBlock);
  Frames buffer = input;
  std::unique_ptr<synth::klyMachine> machine;
  // Starting at the limit makes the first iteration build the machine.
  int row = kRows;
  float peak = 0;
  for (auto _ : state) {
    if (row == kRows) {
      // Building and warming up happen with the clock stopped. The warm-up uses rows 0 to 3, the
      // first of which carries the settings, so 60 rows are timed per machine.
      state.PauseTiming();
      // The same seed before each build gives each fresh machine the same random numbers, so the
      // rounds are comparable.
      platform::Srand(1);
      machine = synth::CreateMachine(*block);
      for (row = 0; row < kWarmUpRows; ++row) {
        machine->AdvanceRow();
        buffer = input;
        machine->Process(buffer.data(), kBlock, 1.0f);
      }
      state.ResumeTiming();
    }
    machine->AdvanceRow();
    ++row;
    // Process works in place, so the input has to be restored before each row, or the machine
    // would be fed its own output. This copy is part of the measured time.
    buffer = input;
    benchmark::DoNotOptimize(machine->Process(buffer.data(), kBlock, 1.0f));
    benchmark::ClobberMemory();
    // True for the first timed row after each build, so the scan adds its cost to only one
    // iteration in 60.
    if (row == kWarmUpRows + 1)
      for (float x : buffer) peak = std::max(peak, std::fabs(x));
  }
  // The flags multiply the frames by the iterations, divide by the time and invert, which leaves
  // seconds per frame. A row of 5 250 frames that takes 1.05 ms shows as 200n, that is 200 ns.
  state.counters["ns_per_frame"] =
      benchmark::Counter(double(kBlock), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // A machine that had fallen silent would time nothing worth knowing.
  state.counters["peak"] = peak;
}

// Builds the 14-byte header for a granular machine: two fixed bytes, then the wave's data offset,
// loop start and loop end. A name the bank doesn't hold gives zeros for all three.
std::vector<uint8_t> GranularHeader(const char* wave) {
  const synth::bank::DlsIndex index = synth::bank::ReadDlsIndex(data::OpenProgramBank());
  const synth::bank::DlsWave* w = index.Find(wave);
  const uint32_t offset = w ? w->dataOffset : 0, start = w ? w->loopStart : 0, end = w ? w->loopEnd : 0;
  std::vector<uint8_t> h = {1, 60};
  // Each value is stored as four bytes, lowest first: 0x1234 becomes 34 12 00 00.
  for (uint32_t v : {offset, start, end})
    for (int b = 0; b < 4; ++b) h.push_back(uint8_t(v >> (8 * b)));
  return h;
}

// Song settings: interval, centre, spreads, gain, grain and voice envelopes
// as the song's cloud() maps them, and one note per column.
Row Cloud(uint8_t interval, std::array<uint8_t, 5> grain, std::array<uint8_t, 5> voice, uint8_t gain,
          uint8_t gainSpread, uint8_t panSpread, uint8_t pitchSpread, int columns) {
  // Seven single parameters, five grain and five voice bytes make 17, and the notes follow them.
  // There are three notes to take from, so `columns` may be 0 to 3 and has to agree with the
  // noteColumns passed to RunMachine.
  Row r = {interval, 128, 90, gain, gainSpread, panSpread, pitchSpread};
  r.insert(r.end(), grain.begin(), grain.end());
  r.insert(r.end(), voice.begin(), voice.end());
  const uint8_t notes[] = {0x32, 0x39, 0x45};
  for (int c = 0; c < columns; ++c) r.push_back(notes[c]);
  return r;
}

void BM_Filter(benchmark::State& s) { RunMachine(s, synth::kFilter, {3, 13, 244}); }
void BM_Delay(benchmark::State& s) { RunMachine(s, synth::kDelay, {254, 254, 192, 192, 32, 64, 0, 0, 16, 16}); }
void BM_Compressor(benchmark::State& s) { RunMachine(s, synth::kCompressor, {97, 3, 37}); }
void BM_Equalizer(benchmark::State& s) { RunMachine(s, synth::kEqualizer, {1, 138, 128, 254, 40, 65, 60, 208, 40}); }
void BM_Freeverb(benchmark::State& s) { RunMachine(s, synth::kFreeverb, {254, 130, 225, 110, 128}); }
void BM_Ensemble(benchmark::State& s) { RunMachine(s, synth::kEnsemble, {17, 12, 90, 40, 60, 40, 128, 1}); }
// Differs from the previous benchmark only in the last byte, so the two show what that setting
// costs.
void BM_Ensemble6Lines(benchmark::State& s) { RunMachine(s, synth::kEnsemble, {17, 12, 90, 40, 60, 40, 128, 6}); }
void BM_WaveSynthBass(benchmark::State& s) {
  // 29 parameter bytes and then one note, which is why noteColumns is 1.
  Row bass = {5, 2,   220, 128, 5,   150, 140, 0,   0,   128, 70, 1,   80, 22, 150,
              0, 254, 254, 254, 254, 254, 100, 254, 254, 150, 18, 140, 50, 40, 0x33};
  RunMachine(s, synth::kWaveSynth, bass, 1);
}
void BM_WaveSynth32Copies(benchmark::State& s) {
  Row wide = {32, 1,   220, 128, 2,   150, 140, 3,   100, 116, 70, 1,   80, 22, 150,
              0,  254, 254, 254, 254, 254, 100, 254, 254, 150, 18, 140, 0,  40, 0x33};
  RunMachine(s, synth::kWaveSynth, wide, 1);
}
// Choir: 0.18 s between grains, grains 0.25 + 0.05 + 0.35 s, three columns sounding.
void BM_GranularChoir(benchmark::State& s) {
  RunMachine(s, synth::kGranular, Cloud(23, {101, 0, 254, 68, 110}, {166, 0, 254, 198, 182}, 140, 110, 254, 10, 3), 3,
             GranularHeader("voice"));
}
// Glass: 0.06 s between grains, short grains, three columns.
void BM_GranularGlass(benchmark::State& s) {
  RunMachine(s, synth::kGranular, Cloud(8, {54, 0, 254, 64, 81}, {54, 126, 76, 96, 131}, 240, 90, 200, 0, 3), 3,
             GranularHeader("glass"));
}

BENCHMARK(BM_Filter);
BENCHMARK(BM_Delay);
BENCHMARK(BM_Compressor);
BENCHMARK(BM_Equalizer);
BENCHMARK(BM_Freeverb);
BENCHMARK(BM_Ensemble);
BENCHMARK(BM_Ensemble6Lines);
BENCHMARK(BM_WaveSynthBass);
BENCHMARK(BM_WaveSynth32Copies);
BENCHMARK(BM_GranularChoir);
BENCHMARK(BM_GranularGlass);

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Wall time of a shell command, or a negative value when it failed.
double TimeCommand(const std::string& command) {
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double elapsed = Seconds(Clock::now() - start);
  return status == 0 ? elapsed : -1.0;
}

void CompareWithSox() {
  constexpr int kSeconds = 60;
  constexpr int32_t kFrames = kSeconds * synth::kSampleRate;
  const Frames input = Signal(kFrames);
  const std::string in = "/tmp/vell_bench_reverb_in.f32", out = "/tmp/vell_bench_reverb_out.f32";
  // The temporary stream is destroyed at the end of the statement, which closes the file, so sox
  // finds it complete.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), input.size() * 4);
  const std::string raw = "-t raw -e floating-point -b 32 -r " + std::to_string(synth::kSampleRate) + " -c 2 ";
  const double soxReverb = TimeCommand("sox " + raw + in + " " + raw + out + " reverb 2>/dev/null");
  // The same run without the effect measures start-up, reading and writing, to be subtracted
  // below.
  const double soxCopy = TimeCommand("sox " + raw + in + " " + raw + out + " 2>/dev/null");

  Block block(synth::kFreeverb, {{254, 130, 225, 110, 128}});
  auto reverb = synth::CreateMachine(*block);
  // Takes in the settings from the block's only row before the clock starts.
  reverb->AdvanceRow();
  Frames buffer = input;
  const auto start = Clock::now();
  // `at` counts frames while the buffer holds two floats for each, hence the 2 * at. The last
  // block is cut to the frames that remain.
  for (int32_t at = 0; at < kFrames; at += kBlock)
    reverb->Process(buffer.data() + 2 * at, std::min(kBlock, kFrames - at), 1.0f);
  const double ours = Seconds(Clock::now() - start);
  std::remove(in.c_str());
  std::remove(out.c_str());

  std::printf("\nFreeverb on %d s of stereo input: %.3f s (%.0fx real time)\n", kSeconds, ours, kSeconds / ours);
  // A negative time marks a failed command, so the comparison is dropped while the Freeverb figure
  // above is still printed.
  if (soxReverb < 0 || soxCopy < 0) {
    std::printf("sox reverb: not available (is sox installed?)\n");
    return;
  }
  // Timing noise can make the plain copy the slower of the two; the floor keeps the divisor
  // positive. A ratio below 1 means Freeverb took less time than sox.
  const double soxEffect = std::max(1e-6, soxReverb - soxCopy);
  std::printf("sox reverb on the same input: %.3f s, of which %.3f s is reading and writing\n", soxReverb, soxCopy);
  std::printf("Freeverb / sox reverb time: %.2f (effect only), %.2f (whole sox run)\n", ours / soxEffect,
              ours / soxReverb);
}

// Bank and options are prepared before the clock starts, so only the rendering is timed. 82 s of
// music in 2 s of wall time would read as 41.0x. A song that can't be rendered is reported and
// skipped.
void RenderAgainstRealTime(const char* name, const std::vector<uint8_t>& song, double seconds) {
  const data::SynthBank bank;
  synth::OfflineRenderOptions options;
  options.seconds = seconds;
  options.bank = &bank;
  std::vector<int16_t> pcm;
  std::string error;
  const auto start = Clock::now();
  if (!synth::RenderSong(song.data(), song.size(), options, pcm, error)) {
    std::printf("%s: %s\n", name, error.c_str());
    return;
  }
  const double wall = Seconds(Clock::now() - start);
  std::printf("%s: %.0f s of music in %.2f s, %.1fx real time\n", name, seconds, wall, seconds / wall);
}

void RenderSongs() {
  std::printf("\n");
  RenderAgainstRealTime("embedded song", std::vector<uint8_t>(data::SongData, data::SongData + data::SongDataLength),
                        82.0);
  std::ifstream in(VELL_MACHINES_SONG);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The symbols come from the program's bank, so the song text is compiled against the same bank
  // it is then rendered with.
  const synth::SongSymbols symbols = data::ProgramBankSongSymbols();
  std::vector<uint8_t> song;
  std::string error;
  if (synth::CompileSongText(text, song, error, &symbols))
    RenderAgainstRealTime("every-machine test song", song, 30.0);
  else
    std::printf("every-machine test song: %s\n", error.c_str());
}

}  // namespace

// Initialize takes the library's own options out of argv, and whatever remains unrecognised ends
// the run. The reverb comparison and the song renders follow even when a filter option selects
// only some benchmarks.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CompareWithSox();
  RenderSongs();
  return 0;
}

// A song with every machine type of the show renders offline through the
// program's machines and bank: each type runs and is heard, and nothing
// clips or turns into NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/bank/SynthBank.h"
#include "platform/os/Environment.h"
#include "synth/MachineFactory.h"
#include "synth/MachineTypes.h"
#include "synth/OfflineRender.h"
#include "synth/SongText.h"

namespace machines_test {
namespace {

// One entry serves all machines of a type, so the counts and the peak are totals over the song,
// not per machine.
struct TypeStats {
  int machines = 0;
  int blocksWithOutput = 0;
  float peak = 0;
};

// Forwards to the real machine and notes what each type produced.
class Recorder final : public synth::klyMachine {
 public:
  Recorder(const synth::MachineBlock& block, std::unique_ptr<synth::klyMachine> inner, TypeStats& stats)
      : klyMachine(block), inner_(std::move(inner)), stats_(stats) {}
  // Row steps must reach the inner machine, since it is the one that renders; the recorder keeps
  // no row state of its own.
  void AdvanceRow() override { inner_->AdvanceRow(); }
  int32_t Process(float* buffer, int32_t frames, float level) override {
    const int32_t result = inner_->Process(buffer, frames, level);
    if (result) ++stats_.blocksWithOutput;
    // The buffer holds interleaved left and right samples, hence 2 * frames. It is measured after
    // the inner machine has run, so an effect's peak includes whatever signal it let through.
    for (int32_t i = 0; i < 2 * frames; ++i) stats_.peak = std::max(stats_.peak, std::fabs(buffer[i]));
    return result;
  }

 private:
  std::unique_ptr<synth::klyMachine> inner_;
  // Points into the test's std::map, whose entries stay put when other types are added. The map
  // must outlive the machine.
  TypeStats& stats_;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AllMachinesSong, EveryTypeRunsAndIsHeard) {
  platform::os::UnsetEnvironment("VELL_BANK");  // the built-in bank
  const synth::SongSymbols symbols = platform::ProgramBankSongSymbols();
  std::vector<uint8_t> song;
  std::string error;
  const std::string text = ReadText(VELL_MACHINES_TEST_DIR "/all-eight.song.txt");
  ASSERT_FALSE(text.empty());
  ASSERT_TRUE(synth::CompileSongText(text, song, error, &symbols)) << error;

  std::map<uint8_t, TypeStats> stats;
  const platform::SynthBank bank;
  synth::OfflineRenderOptions options;
  options.seconds = 5.0;
  options.bank = &bank;
  options.creator = [&](const synth::MachineBlock& block) -> std::unique_ptr<synth::klyMachine> {
    auto machine = synth::CreateMachine(block);
    // A type the factory cannot build is handed on as null and is not counted.
    if (!machine) return nullptr;
    ++stats[block.type].machines;
    return std::make_unique<Recorder>(block, std::move(machine), stats[block.type]);
  };
  std::vector<int16_t> pcm;
  ASSERT_TRUE(synth::RenderSong(song.data(), song.size(), options, pcm, error)) << error;

  using namespace synth;
  for (uint8_t type : {kFilter, kDelay, kCompressor, kEqualizer, kWaveSynth, kFreeverb, kGranular, kEnsemble}) {
    SCOPED_TRACE(TypeInfo(type).name);
    // Indexing the map creates a zeroed entry for a type that never appeared, so a missing type
    // fails here.
    EXPECT_GT(stats[type].machines, 0);
    EXPECT_GT(stats[type].blocksWithOutput, 0);
    EXPECT_GT(stats[type].peak, 1e-3f);
    EXPECT_TRUE(std::isfinite(stats[type].peak));
  }
  // Five seconds of stereo at 44100 Hz make 441000 samples. This is an ASSERT because the size is
  // a divisor below.
  ASSERT_EQ(pcm.size(), size_t(2 * 5 * 44100));
  double energy = 0;
  int clipped = 0;
  for (int16_t s : pcm) {
    energy += double(s) * s;
    // A sample at either end of the 16-bit range counts as clipped.
    clipped += s == 32767 || s == -32768;
  }
  // The root mean square must exceed 300, about 0.9 % of full scale.
  EXPECT_GT(std::sqrt(energy / pcm.size()), 300.0);
  EXPECT_EQ(clipped, 0);
}

}  // namespace
}  // namespace machines_test

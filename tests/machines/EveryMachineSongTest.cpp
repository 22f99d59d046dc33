// The song with every machine type, on the program's bank: rendered
// offline, each type runs and is heard and nothing clips; rendered the way
// the audio thread does, every machine sounds and the mix stays finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "data/ProgramBank.h"
#include "platform/Random.h"
#include "synth/bank/SynthBank.h"
#include "platform/os/Environment.h"
#include "synth/MachineFactory.h"
#include "synth/MachineTypes.h"
#include "synth/OfflineRender.h"
#include "synth/SongText.h"
#include "synth/Synthesizer.h"
#include "synth/machines/klyPlugGsmSampler.h"

namespace machines_test {
namespace {

// Filled in two places: the creator lambda counts the machines built, and Recorder updates the
// other two fields on each Process call. One instance is shared by all machines of a type.
struct TypeStats {
  int machines = 0;
  int blocksWithOutput = 0;
  float peak = 0;
};

// Forwards to the real machine and notes what each type produced.
class Recorder final : public synth::klyMachine {
 public:
  // The base gets the same block as the wrapped machine, so the wrapper stands in for it in the
  // render. The stats object is held by reference and must outlive the recorder.
  Recorder(const synth::MachineBlock& block, std::unique_ptr<synth::klyMachine> inner, TypeStats& stats)
      : klyMachine(block), inner_(std::move(inner)), stats_(stats) {}
  void AdvanceRow() override { inner_->AdvanceRow(); }
  int32_t Process(float* buffer, int32_t frames, float level) override {
    const int32_t result = inner_->Process(buffer, frames, level);
    // A nonzero result from the machine marks the block as having output, so a block can raise the
    // peak without being counted here.
    if (result) ++stats_.blocksWithOutput;
    // The buffer is interleaved stereo, so a block of n frames holds 2n samples and the peak
    // covers both channels.
    for (int32_t i = 0; i < 2 * frames; ++i) stats_.peak = std::max(stats_.peak, std::fabs(buffer[i]));
    return result;
  }

 private:
  std::unique_ptr<synth::klyMachine> inner_;
  TypeStats& stats_;
};

// A file that can't be opened yields an empty string, because the iterator over a failed stream
// equals the end iterator at once. The caller therefore tests for empty text to catch both a
// missing and an empty file.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The song's granular headers name waves of the built-in bank.
bool CompileEveryMachineSong(std::vector<uint8_t>& song, std::string& error) {
  // The variable is cleared before the symbols are fetched and before either test constructs its
  // SynthBank.
  platform::os::UnsetEnvironment("VELL_BANK");
  const synth::SongSymbols symbols = data::ProgramBankSongSymbols();
  const std::string text = ReadText(VELL_MACHINES_TEST_DIR "/every-machine.song.txt");
  if (text.empty()) {
    error = "every-machine.song.txt is missing or empty";
    return false;
  }
  return synth::CompileSongText(text, song, error, &symbols);
}

TEST(AllMachinesSong, EveryTypeRunsAndIsHeard) {
  std::vector<uint8_t> song;
  std::string error;
  ASSERT_TRUE(CompileEveryMachineSong(song, error)) << error;

  // Each Recorder keeps a reference into this map. A std::map leaves its elements in place when
  // other keys are inserted, so those references hold while more types are added; a vector or a
  // flat map could move them.
  std::map<uint8_t, TypeStats> stats;
  const data::SynthBank bank;
  synth::OfflineRenderOptions options;
  options.seconds = 5.0;
  options.bank = &bank;
  // A null machine is passed on uncounted, so the machines field counts real creations. The
  // recorder takes ownership of the machine it wraps.
  options.creator = [&](const synth::MachineBlock& block) -> std::unique_ptr<synth::klyMachine> {
    auto machine = synth::CreateMachine(block);
    if (!machine) return nullptr;
    ++stats[block.type].machines;
    return std::make_unique<Recorder>(block, std::move(machine), stats[block.type]);
  };
  std::vector<int16_t> pcm;
  ASSERT_TRUE(synth::RenderSong(song.data(), song.size(), options, pcm, error)) << error;

  using namespace synth;
  for (int id = 0; id < kMachineTypeIdCount; ++id) {
    const uint8_t type = uint8_t(id);
    // Ids without a create function have no machine to hear and are skipped. For the rest, a type
    // the song doesn't use gets a fresh all-zero entry from operator[], so it fails the count
    // below.
    if (!TypeInfo(type).create) continue;
    SCOPED_TRACE(TypeInfo(type).name);
    EXPECT_GT(stats[type].machines, 0);
    EXPECT_GT(stats[type].blocksWithOutput, 0);
    EXPECT_GT(stats[type].peak, 1e-3f);
    EXPECT_TRUE(std::isfinite(stats[type].peak));
  }
  // Five seconds of stereo at 44100 Hz is 441000 samples. Stopping here on a mismatch also keeps
  // the division by pcm.size() below away from zero.
  ASSERT_EQ(pcm.size(), size_t(2 * 5 * 44100));
  double energy = 0;
  int clipped = 0;
  for (int16_t s : pcm) {
    energy += double(s) * s;
    // Both ends of the 16-bit range count as clipped, so the song has to stay at least one step
    // inside full scale.
    clipped += s == 32767 || s == -32768;
  }
  // This is the root mean square over both channels; 300 is just under one percent of full scale.
  EXPECT_GT(std::sqrt(energy / pcm.size()), 300.0);
  EXPECT_EQ(clipped, 0);
}

TEST(AllMachinesSong, EveryMachineSoundsAndTheMixStaysFinite) {
  std::vector<uint8_t> song;
  std::string error;
  ASSERT_TRUE(CompileEveryMachineSong(song, error)) << error;
  const data::SynthBank bank;

  // The seed is set before LoadSong is handed the thread's random generator.
  platform::Srand(1);
  auto synth = std::make_unique<synth::Synthesizer>();
  synth->SetBankWaveReader(&bank);
  ASSERT_TRUE(synth->LoadSong(song.data(), song.size(), platform::ThreadRandom(), &error)) << error;
  synth->AllocateMixBuffers();
  const int32_t machines = synth->Layout().machineCount;
  ASSERT_EQ(machines, 18);

  // Index 12 is the sampler's place in this song, so reordering the song's machines means changing
  // it. The assertion below stops the test before a null pointer is used.
  const auto* sampler = dynamic_cast<const synth::klyPlugGsmSampler*>(synth->Machine(12));
  ASSERT_NE(sampler, nullptr);
  // The message after << is evaluated only when the check fails, so front() isn't called on an
  // empty list.
  EXPECT_TRUE(sampler->Problems().empty()) << sampler->Problems().front();
  EXPECT_TRUE(sampler->Slot(0).HasPcm());

  std::vector<float> peak(size_t(machines), 0.0f);
  std::vector<float> out(2 * 4096);
  int32_t rendered = 0;
  const int32_t total = 44100 * 4;  // about 34 rows at 126 beats per minute, 4 rows a beat
  while (rendered < total) {
    // The call may return fewer frames than asked for, so everything below works with n. The
    // per-machine buffers are read before FinishFrames ends the block.
    const int32_t n = synth->RenderNext(out.data(), 4096);
    for (int32_t m = 0; m < machines && n > 0; ++m) {
      const float* buffer = synth->MixBuffer(m);
      for (int32_t i = 0; i < 2 * n; ++i) {
        // This check has to come before the peak: std::max(peak, NaN) returns the old peak, so a
        // NaN would otherwise pass unnoticed.
        ASSERT_TRUE(std::isfinite(buffer[i])) << "machine " << m << " at frame " << rendered;
        peak[size_t(m)] = std::max(peak[size_t(m)], std::fabs(buffer[i]));
      }
    }
    synth->FinishFrames(n);
    rendered += n;
  }
  for (int32_t m = 0; m < machines; ++m) EXPECT_GT(peak[size_t(m)], 0.01f) << "machine " << m;
}

}  // namespace
}  // namespace machines_test

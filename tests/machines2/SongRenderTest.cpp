// The song text beside this file chains every machine type of this set;
// rendering it the way the audio thread does must make each one sound.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/Random.h"
#include "synth/SongText.h"
#include "synth/Synthesizer.h"
#include "synth/machines/klyPlugGsmSampler.h"

namespace machines2_test {
namespace {

TEST(AllMachinesSong, EveryMachineSoundsAndTheMixStaysFinite) {
  std::ifstream f(std::string(MACHINES2_SOURCE_DIR) + "/all-machines.song.txt");
  const std::string text{std::istreambuf_iterator<char>(f), {}};
  ASSERT_FALSE(text.empty());
  std::vector<uint8_t> song;
  std::string error;
  ASSERT_TRUE(synth::CompileSongText(text, song, error)) << error;

  platform::Srand(1);
  auto synth = std::make_unique<synth::Synthesizer>();
  ASSERT_TRUE(synth->LoadSong(song.data(), song.size(), &error)) << error;
  synth->AllocateMixBuffers();
  const int32_t machines = synth->Layout().machineCount;
  ASSERT_EQ(machines, 9);

  const auto* sampler = dynamic_cast<const synth::klyPlugGsmSampler*>(synth->Machine(3));
  ASSERT_NE(sampler, nullptr);
  EXPECT_TRUE(sampler->Problems().empty()) << sampler->Problems().front();
  EXPECT_TRUE(sampler->Slot(0).HasPcm());

  std::vector<float> peak(size_t(machines), 0.0f);
  std::vector<float> out(2 * 4096);
  int32_t rendered = 0;
  const int32_t total = 44100 * 4;  // 32 rows at 120 beats per minute, 4 rows a beat
  while (rendered < total) {
    const int32_t n = synth->RenderNext(out.data(), 4096);
    for (int32_t m = 0; m < machines && n > 0; ++m) {
      const float* buffer = synth->MixBuffer(m);
      for (int32_t i = 0; i < 2 * n; ++i) {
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
}  // namespace machines2_test

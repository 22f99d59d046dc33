// What the embedded song costs to render: the whole song against real time
// on one core (the budget is 20 times faster than real time), then the
// share of each instrument, from copies of the song in which only that
// instrument plays notes (the effects always run, so "no notes" is the
// floor every copy pays).
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/ProgramBank.h"
#include "data/SongData.h"
#include "synth/bank/SynthBank.h"
#include "synth/MachineTypes.h"
#include "synth/OfflineRender.h"
#include "synth/SongReader.h"

namespace {

constexpr double kSeconds = 82.0;
constexpr double kWantedFactor = 20.0;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec * 1e-6 + double(usage.ru_stime.tv_sec) +
         usage.ru_stime.tv_usec * 1e-6;
}

// A copy of the song whose instruments other than `keep` (-1: none) have
// every note cell cleared, so they render but never sound.
std::vector<uint8_t> WithNotesOnlyFor(const std::vector<uint8_t>& song, int keep) {
  std::vector<uint8_t> copy = song;
  synth::SongLayout layout;
  std::string error;
  if (!synth::ReadSongLayout(copy.data(), copy.size(), layout, error)) return {};
  for (int i = 0; i < layout.machineCount; ++i) {
    const synth::MachineBlock& b = layout.machines[size_t(i)].block;
    if (!synth::IsInstrumentType(b.type) || i == keep || !b.track) continue;
    const size_t firstNote = synth::TypeInfo(b.type).fixedParams;
    const size_t noteParams = size_t(b.paramsPerRow) - firstNote;
    uint8_t* track = copy.data() + (b.track - layout.data);
    std::memset(track + firstNote * size_t(b.trackRows), 0, noteParams * size_t(b.trackRows));
  }
  return copy;
}

// CPU seconds to render kSeconds of `song`; negative on failure.
double RenderCost(const std::vector<uint8_t>& song, const synth::BankWaveReader& bank) {
  synth::OfflineRenderOptions options;
  options.seconds = kSeconds;
  options.bank = &bank;
  std::vector<int16_t> pcm;
  std::string error;
  const double start = CpuSeconds();
  if (song.empty() || !synth::RenderSong(song.data(), song.size(), options, pcm, error)) {
    std::fprintf(stderr, "song bench: %s\n", error.empty() ? "unreadable song" : error.c_str());
    return -1.0;
  }
  return CpuSeconds() - start;
}

}  // namespace

int main() {
  const data::SynthBank bank;
  const std::vector<uint8_t> song(data::SongData, data::SongData + data::SongDataLength);

  const double whole = RenderCost(song, bank);
  if (whole <= 0) return 1;
  std::printf("embedded song: %.0f s of music in %.2f s of CPU: %.1fx real time (wanted at least %.0fx)\n", kSeconds,
              whole, kSeconds / whole, kWantedFactor);

  synth::SongLayout layout;
  std::string error;
  if (!synth::ReadSongLayout(song.data(), song.size(), layout, error)) return 1;
  const double floor = RenderCost(WithNotesOnlyFor(song, -1), bank);
  std::printf("  no notes (effects and empty voices): %.2f s\n", floor);
  for (int i = 0; i < layout.machineCount; ++i) {
    const uint8_t type = layout.types[i];
    if (!synth::IsInstrumentType(type)) continue;
    const double alone = RenderCost(WithNotesOnlyFor(song, i), bank);
    std::printf("  machine %2d (type %2d) alone: %.2f s, %.2f s above no notes\n", i, type, alone, alone - floor);
  }
  return 0;
}

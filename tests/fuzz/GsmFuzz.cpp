// GSM sample entries as a type-18 block carries them. The first two bytes
// pick the track's rows and note columns; the rest is the sample list, and
// whatever follows it (repeated as needed) fills the track. The block goes
// into a two-machine song, loads, and plays half a second.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Random.h"
#include "synth/MachineTypes.h"
#include "synth/machines/klyPlugGsmSampler.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

// Master bus plus the sampler, which feeds it.
std::vector<uint8_t> SamplerSong(uint16_t trackRows, uint8_t columns, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> song = {'V', 'E', 'L', 0, 126, 4, 0, 1, 0, 0};
  song.push_back(2);  // machines
  song.insert(song.end(), {0, synth::kGsmSampler});
  song.insert(song.end(), {1, 0});  // processing order
  song.push_back(1);                // connections
  song.insert(song.end(), {1, 0, 255});
  PutU16(song, 0);      // master rows
  PutU16(song, 0);      // start row
  PutU16(song, 65535);  // end row
  PutU16(song, trackRows);
  song.push_back(columns);
  song.insert(song.end(), body.begin(), body.end());
  return song;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint16_t trackRows = data[0] % 64;
  const uint8_t columns = data[1] % 11;
  const uint8_t* list = data + 2;
  const size_t available = size - 2;

  // The list on its own: nothing it names may lie outside it.
  const synth::GsmSampleList entries = synth::ReadGsmSampleList(list, available);
  FUZZ_EXPECT(entries.bytes <= available, "the list ends inside its bytes");
  for (const synth::GsmSampleEntry& e : entries.entries)
    FUZZ_EXPECT(e.data >= list && e.data + e.size <= list + entries.bytes, "an entry's data lies inside the list");
  synth::ListGsmSampleProblems(list, available);

  std::vector<uint8_t> body(list, list + entries.bytes);
  const size_t trackBytes = size_t(trackRows) * 5 * columns;
  const uint8_t* rest = list + entries.bytes;
  const size_t restSize = available - entries.bytes;
  for (size_t k = 0; k < trackBytes; ++k) body.push_back(restSize ? rest[k % restSize] : uint8_t(k * 37));
  const std::vector<uint8_t> song = SamplerSong(trackRows, columns, body);

  synth::Synthesizer synthesizer;
  platform::Srand(1);
  std::string error;
  const bool loaded = synthesizer.LoadSong(song.data(), song.size(), platform::ThreadRandom(), &error);
  FUZZ_EXPECT(loaded || !error.empty(), "a refused song says why");
  fuzz::Render(synthesizer, 22050, 512);
  return 0;
}

// A bank file: its chunk walk, then wave reads at the offsets the walk found
// and at arbitrary ones, through the in-memory reader and through the song
// renderer's file reader, which must agree.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "synth/bank/DlsIndex.h"
#include "synth/bank/WaveBank.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

uint32_t U32At(const uint8_t* data, size_t size, uint64_t offset) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k)
    if (offset + k < size) v |= uint32_t(data[offset + k]) << (8 * k);
  return v;
}

const std::string& ScratchPath() {
  static const std::string path = "/tmp/vell-bank-fuzz-" + std::to_string(::getpid()) + ".dls";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const synth::bank::BankReader memory = synth::bank::BankReader::FromMemory({data, size});
  const synth::bank::DlsIndex index = synth::bank::ReadDlsIndex(memory);
  std::vector<uint64_t> offsets;
  for (const synth::bank::DlsWave& wave : index.waves) {
    FUZZ_EXPECT(memory.Holds(uint64_t(wave.dataOffset) + 4, wave.byteCount), "an indexed wave lies inside the bank");
    offsets.push_back(wave.dataOffset);
  }
  // Offsets near the start, near the end, past the end, and whatever the
  // first words of the data say (as a song's header would).
  for (uint64_t k = 0; k < 16; ++k) offsets.push_back(k);
  for (uint64_t k = 0; k < 8 && k <= size; ++k) offsets.push_back(size - k);
  offsets.push_back(size + 1);
  offsets.push_back(0xFFFFFFFFu);
  for (uint64_t k = 0; k < 8; ++k) offsets.push_back(U32At(data, size, 4 * k));

  std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  FUZZ_EXPECT(f != nullptr, "the scratch bank file opens");
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const synth::bank::BankReader file = synth::bank::BankReader::OpenFile(ScratchPath());

  for (uint64_t offset64 : offsets) {
    const uint32_t offset = uint32_t(offset64);
    std::vector<int16_t> fromMemory, fromFile;
    const bool memoryOk = synth::bank::LoadBankWave(memory, offset, fromMemory);
    const bool fileOk = synth::bank::LoadBankWave(file, offset, fromFile);
    const uint32_t count = U32At(data, size, offset);
    const bool header = uint64_t(offset) + 4 <= size;
    const uint64_t behind = header ? size - offset - 4 : 0;
    // A file and the same bytes in memory read exactly the waves whose whole
    // samples fit.
    FUZZ_EXPECT(memoryOk == (header && count / 2 * 2 <= behind), "the memory reader reads exactly the waves that fit");
    FUZZ_EXPECT(fileOk == memoryOk, "the file reader reads exactly the waves the memory reader reads");
    if (memoryOk && fileOk) FUZZ_EXPECT(fromMemory == fromFile, "both readers give the same samples");
    if (memoryOk) FUZZ_EXPECT(fromMemory.size() == count / 2, "a wave holds count / 2 samples");
    if (!memoryOk) FUZZ_EXPECT(fromMemory.empty(), "a failed read leaves no samples");
  }
  return 0;
}

/*
 * Walks the RIFF chunk tree of a DLS bank and lists its 16-bit mono PCM waves. ReadDlsIndex checks
 * the file header, then nests ForEachChunk calls from the top level through the "wvpl" list to
 * each "wave" list, which ReadWave turns into a DlsWave. A structural error stops the walk at
 * every level and its text ends up in index.error, while a wave in another sample format is merely
 * left out.
 */
#include "synth/bank/DlsIndex.h"

#include <cstring>

namespace synth::bank {

namespace {

struct Chunk {
  // One byte longer than the four-character id and zero-filled, so strcmp finds a terminator.
  char id[5] = {};
  uint64_t body = 0;  // first byte after id and size
  uint32_t size = 0;
  char listType[5] = {};  // for RIFF and LIST chunks
  bool IsList(const char* type) const {
    return (!std::strcmp(id, "LIST") || !std::strcmp(id, "RIFF")) && !std::strcmp(listType, type);
  }
  bool Is(const char* name) const { return !std::strcmp(id, name); }
};

// Calls visit(chunk) for every chunk in [begin, end); false when a chunk
// header cannot be read or a chunk overruns the range.
template <class Visit>
bool ForEachChunk(const BankReader& bank, uint64_t begin, uint64_t end, std::string& error, Visit visit) {
  uint64_t at = begin;
  // Fewer than 8 bytes at the end cannot hold a header and are ignored without an error.
  while (at + 8 <= end) {
    Chunk c;
    if (!bank.Read(at, c.id, 4) || !bank.ReadU32(at + 4, c.size)) {
      error = "unreadable chunk header at " + std::to_string(at);
      return false;
    }
    c.body = at + 8;
    // The sum is 64-bit, so a huge 32-bit size cannot wrap around and pass.
    if (c.body + c.size > end) {
      error = std::string("chunk '") + c.id + "' at " + std::to_string(at) + " overruns its parent";
      return false;
    }
    if ((c.Is("LIST") || c.Is("RIFF")) && (c.size < 4 || !bank.Read(c.body, c.listType, 4))) {
      error = "list without a type at " + std::to_string(at);
      return false;
    }
    // A visitor that returns false ends the walk; setting the error text is left to it.
    if (!visit(c)) return false;
    // A body of 5 bytes is followed by one pad byte, so the next header starts 6 bytes after the
    // body.
    at = c.body + c.size + (c.size & 1);  // chunks are padded to even sizes
  }
  return true;
}

bool ReadWave(const BankReader& bank, const Chunk& list, DlsWave& wave, bool& pcm16Mono, std::string& error) {
  uint16_t format = 0, channels = 0, bits = 0;
  bool haveData = false;
  // The first 4 bytes of a list body are its type, so the child chunks start after them.
  const bool ok = ForEachChunk(bank, list.body + 4, list.body + list.size, error, [&](const Chunk& c) {
    if (c.Is("fmt ") && c.size >= 16) {
      bank.ReadU16(c.body, format);
      bank.ReadU16(c.body + 2, channels);
      bank.ReadU32(c.body + 4, wave.sampleRate);
      bank.ReadU16(c.body + 14, bits);
    } else if (c.Is("wsmp") && c.size >= 20) {
      uint32_t header = 0, loops = 0;
      bank.ReadU32(c.body, header);
      bank.ReadU16(c.body + 4, wave.rootKey);
      bank.ReadU32(c.body + 16, loops);
      uint32_t loopAt = 0, length = 0;
      // Loop records follow the header, whose length the chunk gives itself. Only the first is
      // used, with its start at byte 8 and its length at byte 12: start 100 and length 50 give a
      // loopEnd of 150.
      if (loops > 0 && header + 16 <= c.size && bank.ReadU32(c.body + header + 8, loopAt) &&
          bank.ReadU32(c.body + header + 12, length)) {
        wave.looped = true;
        wave.loopStart = loopAt;
        wave.loopEnd = loopAt + length;
      }
    } else if (c.Is("data")) {
      // Points at the chunk's size field, not at its samples: a data chunk at 656 has its body at
      // 664 and gets offset 660. CheckedBank compares requested offsets with exactly this value.
      wave.dataOffset = static_cast<uint32_t>(c.body - 4);
      wave.byteCount = c.size;
      haveData = true;
    } else if (c.IsList("INFO")) {
      return ForEachChunk(bank, c.body + 4, c.body + c.size, error, [&](const Chunk& info) {
        if (info.Is("INAM")) {
          // The size is bounded by now, because the chunk was found to fit inside its parent and
          // the outermost range inside the bank.
          std::string name(info.size, '\0');
          bank.Read(info.body, name.data(), info.size);
          wave.name = name.c_str();  // drops the terminating zero
        }
        return true;
      });
    }
    return true;
  });
  // Format 1 is plain PCM. Other waves clear this flag but still return ok, so the caller skips
  // them and goes on.
  pcm16Mono = haveData && format == 1 && channels == 1 && bits == 16;
  return ok;
}

}  // namespace

const DlsWave* DlsIndex::Find(std::string_view name) const {
  // The first of several waves with the same name wins. The pointer refers into `waves` and is
  // valid only until that vector changes.
  for (const DlsWave& w : waves)
    if (w.name == name) return &w;
  return nullptr;
}

DlsIndex ReadDlsIndex(const BankReader& bank) {
  DlsIndex index;
  if (!bank.IsOpen()) {
    index.error = bank.Error().empty() ? "no bank" : bank.Error();
    return index;
  }
  char riff[4] = {}, form[4] = {};
  uint32_t riffSize = 0;
  if (!bank.Read(0, riff, 4) || !bank.ReadU32(4, riffSize) || !bank.Read(8, form, 4) || std::memcmp(riff, "RIFF", 4) ||
      std::memcmp(form, "DLS ", 4)) {
    index.error = bank.Name() + " is not a DLS bank";
    return index;
  }
  // The RIFF size leaves out its own 8-byte header, so a size of 992 needs a bank of at least 1000
  // bytes. Extra bytes after that are accepted and not walked.
  if (uint64_t(riffSize) + 8 > bank.Size()) {
    index.error = bank.Name() + " is shorter than its RIFF header says";
    return index;
  }
  // The result is not needed, since a failure is already in index.error. Waves found before it
  // remain in the index, so callers must check the error first.
  ForEachChunk(bank, 12, 8 + uint64_t(riffSize), index.error, [&](const Chunk& top) {
    if (!top.IsList("wvpl")) return true;
    return ForEachChunk(bank, top.body + 4, top.body + top.size, index.error, [&](const Chunk& c) {
      if (!c.IsList("wave")) return true;
      DlsWave wave;
      bool usable = false;
      if (!ReadWave(bank, c, wave, usable, index.error)) return false;
      if (usable) index.waves.push_back(wave);
      return true;
    });
  });
  return index;
}

}  // namespace synth::bank

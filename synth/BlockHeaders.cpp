/*
 * Turns the raw headers of song blocks into records, reading each field at a fixed offset. The
 * Parse functions check no bounds, so their caller must guarantee the bytes; ReadGsmSampleList
 * does so before each entry it parses. Entries point into the song's bytes instead of copying
 * them, so those bytes must outlive the list.
 */
#include "synth/BlockHeaders.h"

#include "synth/Bytes.h"

namespace synth {

GranularHeader GranularHeader::Parse(const uint8_t* bytes) {
  GranularHeader h;
  h.flags = bytes[0];
  h.rootKey = static_cast<int8_t>(bytes[1]);
  h.bankOffset = LoadU32(bytes + 2);
  h.loopStart = LoadU32(bytes + 6);
  h.loopEnd = LoadU32(bytes + 10);
  return h;
}

// Must keep the field order and widths of Parse: 1 + 1 + 3 * 4 = 14 bytes, which is kBytes.
void GranularHeader::AppendTo(std::vector<uint8_t>& out) const {
  out.push_back(flags);
  out.push_back(uint8_t(rootKey));
  AppendU32(out, bankOffset);
  AppendU32(out, loopStart);
  AppendU32(out, loopEnd);
}

GsmWaveFormat GsmWaveFormat::Parse(const uint8_t* bytes) {
  GsmWaveFormat f;
  f.formatTag = LoadU16(bytes);
  f.channels = LoadU16(bytes + 2);
  f.samplesPerSecond = LoadU32(bytes + 4);
  f.averageBytesPerSecond = LoadU32(bytes + 8);
  f.blockAlign = LoadU16(bytes + 12);
  f.bitsPerSample = LoadU16(bytes + 14);
  f.extraSize = LoadU16(bytes + 16);
  f.samplesPerBlock = LoadU16(bytes + 18);
  return f;
}

GsmSampleEntry GsmSampleEntry::Parse(const uint8_t* bytes) {
  GsmSampleEntry e;
  e.slot = bytes[0];
  e.size = LoadU32(bytes + 1);
  e.decodedSamples = LoadU32(bytes + 5);
  e.formatRecord = bytes + kFormatAt;
  e.format = GsmWaveFormat::Parse(e.formatRecord);
  e.data = bytes + kHeaderBytes;
  return e;
}

std::string GsmSampleEntryName(size_t index, int slot) {
  return "sample entry " + std::to_string(index) + " (slot " + std::to_string(slot) + ")";
}

GsmSampleList ReadGsmSampleList(const uint8_t* body, size_t available) {
  GsmSampleList list;
  if (!body || available == 0) {
    list.problems.push_back("sample list is missing its count byte");
    return list;
  }
  const unsigned count = body[0];
  size_t pos = 1;
  for (unsigned i = 0; i < count; ++i) {
    if (available - pos < GsmSampleEntry::kHeaderBytes) {
      list.problems.push_back("sample entry " + std::to_string(i) + ": header runs past the block; list ends");
      break;
    }
    const GsmSampleEntry e = GsmSampleEntry::Parse(body + pos);
    // Subtracting from available avoids an overflow that adding a huge size to pos could cause.
    // With available 100 and pos 1, 100 - 1 - 29 leaves 70: a size of 70 fits, 71 ends the list.
    if (available - pos - GsmSampleEntry::kHeaderBytes < e.size) {
      list.problems.push_back(GsmSampleEntryName(i, e.slot) + ": " + std::to_string(e.size) +
                              " compressed bytes run past the block; list ends");
      break;
    }
    pos += GsmSampleEntry::kHeaderBytes + e.size;
    list.entries.push_back(e);
  }
  list.bytes = pos;
  return list;
}

}  // namespace synth

/*
 * Walks a song from front to back with a single cursor and records where each part lies. The
 * tables come first, because the type list decides how each later block is parsed and the machine
 * count bounds the process order and connections. Blocks carry no total length of their own: each
 * one's size follows from its type, row count and headers, and the next block starts where the
 * cursor stops. The first bad field ends the read, with its offset and name in the error string
 * that the cursor shares with all the helpers.
 */
#include "synth/SongReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "synth/Bytes.h"
#include "synth/MachineTypes.h"

namespace synth {
namespace {

// Cursor over the song bytes. pos_ moves only after Need has agreed, so it never passes size_ and
// Remaining cannot wrap below zero. The error string is held by reference and must outlive the
// reader.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size, std::string& error) : data_(data), size_(size), error_(error) {}

  size_t Position() const { return pos_; }
  size_t Remaining() const { return size_ - pos_; }
  const uint8_t* Here() const { return data_ + pos_; }

  // Each reader names the field it reads so a failure says what was cut off.
  bool Need(size_t bytes, const char* field) {
    // Compares with what is left instead of adding to pos_, since such a sum could wrap for a huge
    // size.
    if (bytes <= Remaining()) return true;
    return Fail(pos_, field,
                "needs " + std::to_string(bytes) + " bytes but only " + std::to_string(Remaining()) + " remain");
  }
  bool U8(const char* field, uint8_t& value) {
    if (!Need(1, field)) return false;
    value = data_[pos_++];
    return true;
  }
  bool U16(const char* field, uint16_t& value) {
    if (!Need(2, field)) return false;
    value = LoadU16(data_ + pos_);
    pos_ += 2;
    return true;
  }
  bool U32(const char* field, uint32_t& value) {
    if (!Need(4, field)) return false;
    value = LoadU32(data_ + pos_);
    pos_ += 4;
    return true;
  }
  bool Skip(size_t bytes, const char* field) {
    if (!Need(bytes, field)) return false;
    pos_ += bytes;
    return true;
  }
  // Returns false so that callers can return its result directly. The offset is an argument
  // because the cursor has often moved past the faulty field by then.
  bool Fail(size_t offset, const std::string& field, const std::string& what) {
    error_ = "song error at offset " + std::to_string(offset) + " (" + field + "): " + what;
    return false;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::string& error_;
};

// The block is a row count and three columns: volume, rows per beat, tempo. With 4 rows the
// columns start 0, 4 and 8 bytes after the count and blockSize is 14. The layout's master pointers
// are set only once every row has passed.
bool ReadMasterBlock(ByteReader& in, SongLayout& layout, MachineEntry& entry) {
  uint16_t rows = 0;
  if (!in.U16("master track row count", rows)) return false;
  const uint8_t* columns = in.Here();
  size_t columnsOffset = in.Position();
  if (!in.Skip(3 * size_t(rows), "master track columns")) return false;
  // A zero cell would make the sequencer divide by zero when the row applies.
  for (uint16_t r = 0; r < rows; ++r) {
    if (columns[rows + r] == 0)
      return in.Fail(columnsOffset + rows + r, "master rows-per-beat, row " + std::to_string(r), "rows per beat is 0");
    if (columns[2 * rows + r] == 0)
      return in.Fail(columnsOffset + 2 * rows + r, "master tempo, row " + std::to_string(r), "tempo is 0");
  }
  layout.masterRows = rows;
  layout.masterVolume = columns;
  layout.masterRowsPerBeat = columns + rows;
  layout.masterTempo = columns + 2 * size_t(rows);
  entry.blockSize = 2 + 3 * size_t(rows);
  return true;
}

// Names the first field of a sample entry that runs past the song. Only
// called for an entry the list reader found cut off, so it always fails.
bool FailCutSampleEntry(ByteReader& in, const std::string& field) {
  // Taken before the skips below move the cursor, because the size field is read through it at the
  // end.
  const uint8_t* entry = in.Here();
  constexpr struct {
    const char* name;
    size_t bytes;
  } kFields[] = {{"slot", 1}, {"size", 4}, {"decoded sample count", 4}, {"format record", GsmWaveFormat::kRecordBytes}};
  static_assert(1 + 4 + 4 == GsmSampleEntry::kFormatAt, "the fields above are the entry's header");
  for (const auto& f : kFields)
    if (!in.Skip(f.bytes, (field + " " + f.name).c_str())) return false;
  // Getting here means the whole entry header is present, so the size at entry + 1 can be read and
  // the cut lies in the compressed data.
  return in.Skip(LoadU32(entry + 1), (field + " compressed data").c_str());
}

// Reads the sample list of a GSM sampler block into `list`, refusing what
// the sampler could only partly play.
bool ReadSampleList(ByteReader& in, const std::string& where, GsmSampleList& list) {
  // The list reader gets the list from its count byte on, while the cursor steps over the same
  // bytes entry by entry to give exact error offsets.
  const uint8_t* body = in.Here();
  const size_t available = in.Remaining();
  uint8_t count = 0;
  size_t countOffset = in.Position();
  if (!in.U8((where + " sample count").c_str(), count)) return false;
  if (count > kMaxSamples)
    return in.Fail(countOffset, where + " sample count",
                   std::to_string(count) + " samples, at most " + std::to_string(kMaxSamples) + " allowed");
  list = ReadGsmSampleList(body, available);
  bool seen[kMaxSamples] = {};
  for (int k = 0; k < count; ++k) {
    std::string field = where + " sample " + std::to_string(k);
    size_t entryOffset = in.Position();
    // A list shorter than the count means that this entry did not fit.
    if (size_t(k) >= list.entries.size()) return FailCutSampleEntry(in, field);
    const GsmSampleEntry& e = list.entries[size_t(k)];
    // Slots below count with no repeats mean that each slot from 0 to count - 1 is used exactly
    // once: three samples must take 0, 1 and 2, in any order. As count is at most kMaxSamples, the
    // slot is also a valid index into seen.
    if (e.slot >= count || seen[e.slot])
      return in.Fail(entryOffset, field + " slot", "slot " + std::to_string(e.slot) + " is out of range or used twice");
    seen[e.slot] = true;
    // A GSM 06.10 byte decodes to fewer than 5 samples in either framing; a
    // larger count would only size an absurd decode buffer.
    if (uint64_t(e.decodedSamples) > uint64_t(e.size) * 5 + 320)
      return in.Fail(entryOffset + 5, field + " decoded sample count",
                     std::to_string(e.decodedSamples) + " samples cannot come from " + std::to_string(e.size) +
                         " compressed bytes");
    // The result is not tested: this relies on the list reader returning only entries that fit in
    // the available bytes.
    in.Skip(GsmSampleEntry::kHeaderBytes + e.size, field.c_str());
  }
  return true;
}

// Reads the 7-byte common prefix, then the header the type calls for, then the parameter track.
// The caller must have set entry.type and entry.blockOffset, as parsing and blockSize depend on
// them.
bool ReadMachineBlock(ByteReader& in, int index, MachineEntry& entry) {
  std::string where = "machine " + std::to_string(index);
  MachineBlock& block = entry.block;
  uint16_t startRow = 0, endRow = 0, trackRows = 0;
  uint8_t noteColumns = 0;
  if (!in.U16((where + " start row").c_str(), startRow)) return false;
  if (!in.U16((where + " end row").c_str(), endRow)) return false;
  if (!in.U16((where + " track rows").c_str(), trackRows)) return false;
  size_t columnsOffset = in.Position();
  if (!in.U8((where + " note columns").c_str(), noteColumns)) return false;
  // The limit applies only where note columns widen the row. A type that ignores the count, or has
  // no parameters per column, may store any value here.
  if (noteColumns > kMaxNoteColumns && !TypeInfo(entry.type).columnsIgnored && TypeInfo(entry.type).paramsPerColumn > 0)
    return in.Fail(
        columnsOffset, where + " note columns",
        std::to_string(noteColumns) + " note columns, at most " + std::to_string(kMaxNoteColumns) + " allowed");
  block.type = entry.type;
  block.startRow = startRow;
  block.endRow = endRow;
  block.trackRows = trackRows;
  block.noteColumns = noteColumns;
  // The row width is not stored in the song. It follows from type and note columns, and a wrong
  // width would misplace every later block.
  block.paramsPerRow = ParamsPerRow(entry.type, noteColumns);
  block.body = in.Here();
  size_t bodyStart = in.Position();
  const BlockHeader header = TypeInfo(entry.type).header;
  if (header == BlockHeader::kSampleList) {
    if (!ReadSampleList(in, where, block.samples)) return false;
  } else if (header == BlockHeader::kGranular) {
    // Parse takes a bare pointer, so the length must be checked first. The Skip after it then
    // cannot fail.
    if (!in.Need(GranularHeader::kBytes, (where + " granular header").c_str())) return false;
    block.granular = GranularHeader::Parse(in.Here());
    in.Skip(GranularHeader::kBytes, "granular header");
  }
  block.track = in.Here();
  if (!in.Skip(size_t(trackRows) * size_t(block.paramsPerRow), (where + " parameter track").c_str())) return false;
  block.bodySize = in.Position() - bodyStart;
  entry.blockSize = in.Position() - entry.blockOffset;
  return true;
}

// Each of the machineCount entries must name an existing machine and none may repeat, so together
// they list every machine exactly once. Needs at least one machine, because the last entry is read
// without a test.
bool CheckProcessOrder(ByteReader& in, const SongLayout& layout, size_t orderOffset) {
  std::vector<bool> seen(size_t(layout.machineCount), false);
  for (int32_t p = 0; p < layout.machineCount; ++p) {
    uint8_t d = layout.processOrder[p];
    std::string field = "process order, position " + std::to_string(p);
    if (d >= layout.machineCount)
      return in.Fail(
          orderOffset + p, field,
          "machine " + std::to_string(d) + " does not exist (" + std::to_string(layout.machineCount) + " machines)");
    if (seen[d]) return in.Fail(orderOffset + p, field, "machine " + std::to_string(d) + " is listed twice");
    seen[d] = true;
  }
  if (layout.processOrder[layout.machineCount - 1] != 0)
    return in.Fail(orderOffset + layout.machineCount - 1, "process order, last position",
                   "the master bus (machine 0) must come last");
  return true;
}

// Entries are 3 bytes each, so the destination of connection 2 is at listOffset + 7. The gain byte
// may hold any value.
bool CheckConnections(ByteReader& in, const SongLayout& layout, size_t listOffset) {
  for (int32_t j = 0; j < layout.connectionCount; ++j) {
    Connection c = layout.ConnectionAt(j);
    std::string field = "connection " + std::to_string(j);
    if (c.source >= layout.machineCount)
      return in.Fail(listOffset + 3 * j, field + " source", "machine " + std::to_string(c.source) + " does not exist");
    if (c.destination >= layout.machineCount)
      return in.Fail(listOffset + 3 * j + 1, field + " destination",
                     "machine " + std::to_string(c.destination) + " does not exist");
  }
  return true;
}

// The most bytes a block of this type can take, sample data aside.
size_t MaxBlockBytes(const MachineTypeInfo& info) {
  constexpr size_t kMaxRows = UINT16_MAX;
  if (!info.hasBlock) return 0;
  // The master block has its own layout without the common prefix: at most 2 + 3 * 65535 = 196607
  // bytes.
  if (info.id == kMasterBus) return 2 + 3 * kMaxRows;
  constexpr size_t kPrefixBytes = 2 + 2 + 2 + 1;  // start row, end row, track rows, note columns
  size_t header = 0;
  if (info.header == BlockHeader::kGranular) header = GranularHeader::kBytes;
  if (info.header == BlockHeader::kSampleList) header = 1 + kMaxSamples * GsmSampleEntry::kHeaderBytes;
  return kPrefixBytes + header + kMaxRows * size_t(ParamsPerRow(info.id, kMaxNoteColumns));
}

}  // namespace

size_t MaxSongBytes() {
  constexpr size_t kMaxMachines = UINT8_MAX, kMaxConnections = UINT8_MAX;
  // tag, tempo, rows per beat, song length, machine count; the type list and
  // the process order; the connection count and list
  constexpr size_t kTables = 4 + 1 + 1 + 4 + 1 + 2 * kMaxMachines + 1 + 3 * kMaxConnections;
  size_t largestBlock = 0;
  // The counter is an int because an 8-bit one would wrap after 255 and the loop would never end.
  for (int type = 0; type <= UINT8_MAX; ++type)
    largestBlock = std::max(largestBlock, MaxBlockBytes(TypeInfo(uint8_t(type))));
  // A type may be used by several machines, so the largest block is counted for all 255. The
  // tables add at most 1287 bytes.
  return kTables + kMaxMachines * largestBlock;
}

bool ReadSongLayout(const uint8_t* data, size_t size, SongLayout& layout, std::string& error) {
  // Clears results of an earlier read. After a failure the layout is only partly filled and should
  // not be used.
  layout = SongLayout{};
  layout.data = data;
  layout.size = size;
  ByteReader in(data, size, error);
  if (!in.Need(4, "tag")) return false;
  for (int i = 0; i < 4; ++i) layout.tag[i] = data[i];
  in.Skip(4, "tag");

  uint8_t tempo = 0, rowsPerBeat = 0, machineCount = 0, connectionCount = 0;
  uint32_t songLength = 0;
  if (!in.U8("tempo", tempo)) return false;
  // The fixed header puts the tag at offsets 0 to 3, tempo at 4, rows per beat at 5, song length
  // at 6 and machine count at 10. Tempo and rows per beat must not be zero because SamplesPerRow
  // divides by their product: 125 and 4 give 2646000 / 500 = 5292.
  if (tempo == 0) return in.Fail(4, "tempo", "tempo is 0");
  if (!in.U8("rows per beat", rowsPerBeat)) return false;
  if (rowsPerBeat == 0) return in.Fail(5, "rows per beat", "rows per beat is 0");
  if (!in.U32("song length", songLength)) return false;
  if (!in.U8("machine count", machineCount)) return false;
  // Must come before CheckProcessOrder, which reads the entry at machineCount - 1.
  if (machineCount == 0) return in.Fail(10, "machine count", "a song needs at least the master bus");
  layout.tempo = tempo;
  layout.rowsPerBeat = rowsPerBeat;
  layout.songLength = int32_t(songLength);
  layout.machineCount = machineCount;

  layout.types = in.Here();
  if (!in.Skip(machineCount, "machine type list")) return false;
  size_t orderOffset = in.Position();
  layout.processOrder = in.Here();
  if (!in.Skip(machineCount, "process order")) return false;
  if (!CheckProcessOrder(in, layout, orderOffset)) return false;

  if (!in.U8("connection count", connectionCount)) return false;
  layout.connectionCount = connectionCount;
  size_t connectionsOffset = in.Position();
  layout.connections = in.Here();
  if (!in.Skip(3 * size_t(connectionCount), "connection list")) return false;
  if (!CheckConnections(in, layout, connectionsOffset)) return false;

  layout.machines.resize(machineCount);
  // Blocks are stored in machine index order, not process order.
  for (int i = 0; i < machineCount; ++i) {
    MachineEntry& entry = layout.machines[i];
    entry.type = layout.types[i];
    entry.blockOffset = in.Position();
    const MachineTypeInfo& info = TypeInfo(entry.type);
    if (!info.hasBlock) continue;  // no bytes in the song; the next block starts here
    bool ok = entry.type == kMasterBus ? ReadMasterBlock(in, layout, entry) : ReadMachineBlock(in, i, entry);
    if (!ok) return false;
  }
  // Bytes after this point are not an error; callers find them by comparing endOffset with size.
  layout.endOffset = in.Position();
  return true;
}

}  // namespace synth

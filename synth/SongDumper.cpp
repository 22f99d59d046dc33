/*
 * Turns song bytes into song text, building one string from start to end. The song reader checks
 * the bytes first, so the printing code follows the layout's pointers and counts without bounds
 * tests of its own. Header and connection lines come first, then a section for each machine in
 * index order, then leftover bytes. Tracks of any type, the master bus included, go through one
 * printer that folds repeated rows.
 */
#include "synth/SongDumper.h"

#include <algorithm>

#include "synth/Bytes.h"
#include "synth/MachineTypes.h"
#include "synth/NoteNames.h"
#include "synth/SongReader.h"
#include "synth/klyMachine.h"
#include "synth/machines/NoteFrequencyTable.h"

namespace synth {
namespace {

// A row begins with the type's fixed parameters, and note cells follow them. With fixedParams 2,
// cells 0 and 1 print as numbers and cell 2 is the first note.
bool IsNoteCell(uint8_t type, int cell) {
  const MachineTypeInfo& info = TypeInfo(type);
  return info.noteCells && cell >= info.fixedParams;
}

std::string HexString(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    s.push_back(digits[p[i] >> 4]);
    s.push_back(digits[p[i] & 15]);
  }
  return s;
}

// The two special note values are tested before the name lookup. A note value without a name falls
// through to the plain rules, so it still prints as a number or "-".
std::string CellText(uint8_t type, int cell, uint8_t value) {
  if (IsNoteCell(type, cell)) {
    if (value == kNoNote) return "...";
    if (value == kNoteOff) return "off";
    std::string name = NoteName(value);
    if (!name.empty()) return name;
  }
  if (value == kKeepValue) return "-";
  return std::to_string(value);
}

// The track is stored column by column: cell j of row r is at r + j * rows, so with 4 rows, cell 2
// of row 1 is byte 9.
void DumpRows(std::string& out, uint8_t type, const uint8_t* columnMajor, size_t rows, size_t cells) {
  auto cellAt = [&](size_t r, size_t j) { return columnMajor[r + j * rows]; };
  size_t r = 0;
  while (r < rows) {
    size_t same = 1;
    // Counts how many rows from r on are identical. Rows A A A B print A once with "x3", then r
    // moves to B. With zero cells nothing can differ, so all rows fold into one "empty" line.
    while (r + same < rows) {
      bool equal = true;
      for (size_t j = 0; j < cells && equal; ++j) equal = cellAt(r, j) == cellAt(r + same, j);
      if (!equal) break;
      ++same;
    }
    out += " ";
    if (cells == 0) out += " empty";
    for (size_t j = 0; j < cells; ++j) {
      std::string cell = CellText(type, int(j), cellAt(r, j));
      out += ' ';
      // Pads on the left to three characters. The size test keeps the unsigned subtraction from
      // wrapping on longer text.
      out.append(cell.size() < 3 ? 3 - cell.size() : 0, ' ');
      out += cell;
    }
    if (same > 1) out += "  x" + std::to_string(same);
    out += '\n';
    r += same;
  }
}

// "# 3 cells per row: mode cutoff resonance", wrapped into comment lines
// short enough to read beside the rows.
std::string CellNamesComment(int cells, const std::string& names) {
  constexpr size_t kWidth = 100;
  std::string out, line = "  # " + std::to_string(cells) + " cells per row" + (names.empty() ? "" : ":");
  size_t start = 0;
  while (start < names.size()) {
    size_t end = names.find(' ', start);
    if (end == std::string::npos) end = names.size();
    const std::string_view name = std::string_view(names).substr(start, end - start);
    // The 1 counts the joining space: a line of 95 characters and a 5-letter name would make 101,
    // so the name starts a new line.
    if (line.size() + 1 + name.size() > kWidth) {
      out += line + "\n";
      line = "  #  ";
    }
    line += ' ';
    line += name;
    start = end + 1;
  }
  return out + line + "\n";
}

std::string SymbolOr(const SongSymbols* symbols, std::string_view field, uint32_t value) {
  if (symbols && symbols->name)
    if (auto name = symbols->name(field, value)) return *name;
  return std::to_string(value);
}

}  // namespace

bool DumpSongText(const uint8_t* song, size_t size, std::string& out, std::string& error, const SongSymbols* symbols) {
  SongLayout layout;
  // Runs before out is cleared, so a failed dump leaves the caller's text as it was.
  if (!ReadSongLayout(song, size, layout, error)) return false;
  out.clear();
  out += "# song text (see docs/song-format.md)\n";
  // The short form needs a zero fourth byte and three printable characters, none a space or the
  // '#' that opens comments. Other tags keep all four bytes in hex: 'a', '#', 'b', 0 becomes "hex
  // 61236200".
  bool letters = layout.tag[3] == 0;
  for (int i = 0; i < 3; ++i) letters = letters && layout.tag[i] > ' ' && layout.tag[i] < 127 && layout.tag[i] != '#';
  if (letters)
    out += "tag " + std::string(layout.tag.begin(), layout.tag.begin() + 3) + "\n";
  else
    out += "tag hex " + HexString(layout.tag.data(), 4) + "\n";
  out += "tempo " + std::to_string(layout.tempo) + "\n";
  out += "rows-per-beat " + std::to_string(layout.rowsPerBeat) + "\n";
  out += "length " + std::to_string(layout.songLength) + "\n";
  out += "order";
  for (int32_t p = 0; p < layout.machineCount; ++p) out += " " + std::to_string(layout.processOrder[p]);
  out += "\n";
  for (int32_t j = 0; j < layout.connectionCount; ++j) {
    Connection c = layout.ConnectionAt(j);
    out += "connect " + std::to_string(c.source) + " " + std::to_string(c.destination) + " " +
           std::to_string(c.gainByte) + "\n";
  }
  for (int32_t i = 0; i < layout.machineCount; ++i) {
    const MachineEntry& e = layout.machines[size_t(i)];
    const char* name = TypeInfo(e.type).textName;
    std::string typeText = name ? name : std::to_string(e.type);
    out += "\nmachine " + std::to_string(i) + " " + typeText;
    const MachineTypeInfo& info = TypeInfo(e.type);
    // The machine line is printed even without a block, so the indexes used by order and connect
    // still match.
    if (!info.hasBlock) {
      out += "   # no machine, no block\n";
      continue;
    }
    const uint8_t* block = song + e.blockOffset;
    // The master bus has no common prefix, so e.block is not filled for it. Its rows are read
    // straight from the song: a 16-bit count, then three columns.
    if (e.type == kMasterBus) {
      size_t rows = size_t(LoadU16(block));
      out += "\n  # " + CellNames(e.type, 0) + "\n";
      DumpRows(out, e.type, block + 2, rows, 3);
      out += "end\n";
      continue;
    }
    const MachineBlock& b = e.block;
    if (b.startRow != 0 || b.endRow != 65535 || IsInstrumentType(e.type))
      out += " start " + std::to_string(b.startRow) + " end " + std::to_string(b.endRow);
    if (b.noteColumns != 0) out += " columns " + std::to_string(b.noteColumns);
    out += "\n";
    if (e.type == kGranular) {
      const GranularHeader& h = b.granular;
      out += "  header flags " + std::to_string(h.flags) + " root " + std::to_string(int(h.rootKey)) + " bank " +
             SymbolOr(symbols, "bank", h.bankOffset) + " loop-start " + std::to_string(h.loopStart) + " loop-end " +
             std::to_string(h.loopEnd) + "\n";
    } else if (e.type == kGsmSampler) {
      for (const GsmSampleEntry& s : b.samples.entries) {
        out += "  sample " + std::to_string(s.slot) + " count " + std::to_string(s.decodedSamples) + " format " +
               HexString(s.formatRecord, GsmWaveFormat::kRecordBytes) + "\n";
        // Splits the data into 32-byte lines; 70 bytes give lines of 32, 32 and 6.
        for (uint32_t o = 0; o < s.size; o += 32)
          out += "  bytes " + HexString(s.data + o, std::min<uint32_t>(32, s.size - o)) + "\n";
      }
    }
    out += CellNamesComment(b.paramsPerRow, CellNames(e.type, b.noteColumns));
    DumpRows(out, e.type, b.track, size_t(b.trackRows), size_t(b.paramsPerRow));
    out += "end\n";
  }
  if (layout.endOffset < size) {
    out += "\n# bytes after the last block\n";
    for (size_t o = layout.endOffset; o < size; o += 32)
      out += "trailing " + HexString(song + o, std::min<size_t>(32, size - o)) + "\n";
  }
  return true;
}

}  // namespace synth

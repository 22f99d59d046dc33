/*
 * Compiles the line-based song text into the bytes of a binary song. Each line is split into
 * tokens and handled by the current context: a top-level statement, a line of an open machine or a
 * row of an open pattern. Parsing only collects what it reads, and nothing is written to the song
 * until the whole text is accepted; then the bytes are laid out in order and read back as a check.
 * The first failure sets the error text and returns false through every caller, so nothing
 * continues after it.
 */
#include "synth/SongCompiler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "synth/BlockHeaders.h"
#include "synth/Bytes.h"
#include "synth/MachineTypes.h"
#include "synth/NoteNames.h"
#include "synth/SongReader.h"

namespace synth {
namespace {

// `decoded` is the count given in the text and is written out as it stands; it is not worked out
// from `data`.
struct GsmSample {
  uint8_t slot = 0;
  uint32_t decoded = 0;
  std::vector<uint8_t> format;
  std::vector<uint8_t> data;
};

// Rows stay as typed, one vector per row, until Emit turns them into columns. The default endRow
// is the largest value its 16-bit field in the song can hold.
struct TextMachine {
  int line = 0;
  uint8_t type = 0;
  uint32_t startRow = 0;
  uint32_t endRow = 65535;
  uint32_t columns = 0;
  std::vector<std::vector<uint8_t>> rows;
  bool hasHeader = false;
  GranularHeader granular;
  std::vector<GsmSample> samples;
};

using Rows = std::vector<std::vector<uint8_t>>;

// Good for one text: the line number, patterns, machines and connections pile up in members that
// Run does not reset. It keeps a reference to the caller's error string, which must outlive it.
class Compiler {
 public:
  Compiler(const SongSymbols* symbols, std::string& error) : symbols_(symbols), error_(error) {}

  bool Run(std::string_view text, std::vector<uint8_t>& song);

 private:
  using Tokens = std::vector<std::string_view>;

  // Returns false so that a check can report and leave in one statement. Run counts a line before
  // parsing it, so numbers start at 1; a failure in Emit carries the number of the last line
  // counted.
  bool Fail(const std::string& what) {
    error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }
  bool Number(std::string_view token, int64_t low, int64_t high, const char* field, int64_t& value);
  bool Cell(std::string_view token, uint8_t& value);
  bool Hex(std::string_view token, std::vector<uint8_t>& out);
  bool ResolveWaveName(std::string_view field, std::string_view name, int64_t& value);
  bool Statement(const Tokens& t);
  bool MachineLine(const Tokens& t);
  bool BodyLine(const Tokens& t);
  bool RowLine(const Tokens& t, Rows& rows);
  bool EndMachine();
  bool Emit(std::vector<uint8_t>& song);

  const SongSymbols* symbols_;
  std::string& error_;
  int line_ = 0;

  std::vector<uint8_t> tag_{'V', 'E', 'L', 0};
  // -1 means not given yet. It cannot clash with a real value, since Statement accepts only 1..255
  // for both.
  int64_t tempo_ = -1, rowsPerBeat_ = -1, length_ = 0;
  bool hasLength_ = false;
  std::vector<uint8_t> order_;
  bool hasOrder_ = false;
  std::vector<Connection> connections_;
  std::vector<uint8_t> trailing_;
  std::vector<TextMachine> machines_;
  // std::less<> lets RowLine look a pattern up by string_view without building a string first.
  std::map<std::string, Rows, std::less<>> patterns_;

  enum class Context { kTop, kMachine, kPattern } context_ = Context::kTop;
  std::string patternName_;
  Rows patternRows_;
};

// A token in quotes for a message. Input may be any bytes (a binary file
// given by mistake): control and non-ASCII bytes are written as \xNN so the
// message survives printing whole, and a long token is shown by its start
// and its length, so a line of megabytes makes a message of one line.
std::string Quoted(std::string_view token) {
  // A 60-byte token shows its first 48 bytes and then "...' (60 bytes)". A tab among the shown
  // bytes appears as \x09.
  constexpr size_t kShownBytes = 48;
  static const char digits[] = "0123456789abcdef";
  std::string quoted = "'";
  for (unsigned char c : token.substr(0, kShownBytes)) {
    if (c >= 0x20 && c < 0x7f) {
      quoted += char(c);
    } else {
      quoted += "\\x";
      quoted += digits[c >> 4];
      quoted += digits[c & 15];
    }
  }
  if (token.size() > kShownBytes) return quoted + "...' (" + std::to_string(token.size()) + " bytes)";
  return quoted + "'";
}

// The tokens are views into `line`, so the song text must stay alive while they are used. Spaces,
// tabs, carriage returns and '|' all separate, so bars are only for the eye and Windows line ends
// vanish: "C#4 | 12 # lead" gives "C#4" and "12".
std::vector<std::string_view> SplitTokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  // A comment starts with '#' at the start of a token; inside one ("C#4") it
  // is part of a note name.
  for (size_t hash = line.find('#'); hash != std::string_view::npos; hash = line.find('#', hash + 1)) {
    if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t' || line[hash - 1] == '|') {
      line = line.substr(0, hash);
      break;
    }
  }
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '|')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '|') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// Reads a decimal or 0x number with an optional minus in front, so "-0x10" is -16. A bare "0x" is
// too short for the hex branch and fails as a decimal with a letter left over. `value` may already
// hold the number when the range check fails, so callers use it only after true.
bool Compiler::Number(std::string_view token, int64_t low, int64_t high, const char* field, int64_t& value) {
  std::string_view digits = token;
  int base = 10;
  bool negative = false;
  if (!digits.empty() && digits[0] == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  // An unsigned from_chars takes no sign of its own, so "--5" is refused, and the end check
  // refuses leftovers such as "12a". The 2^40 bound lies above the ranges asked for here and far
  // inside int64_t, so neither the cast nor the negation can overflow.
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || magnitude > (uint64_t(1) << 40))
    return Fail(std::string(field) + ": " + Quoted(token) + " is not a number");
  value = negative ? -int64_t(magnitude) : int64_t(magnitude);
  if (value < low || value > high)
    return Fail(std::string(field) + ": " + std::string(token) + " is outside " + std::to_string(low) + ".." +
                std::to_string(high));
  return true;
}

// The fixed words come first because "-" would otherwise reach Number and fail. The result does
// not depend on the column: "C-4" and "65" both give 65 anywhere in a row.
bool Compiler::Cell(std::string_view token, uint8_t& value) {
  if (token == "-" || token == "off") {
    value = 255;
    return true;
  }
  if (token == "...") {
    value = 0;
    return true;
  }
  if (auto note = ParseNoteName(token)) {
    value = *note;
    return true;
  }
  int64_t v = 0;
  if (!Number(token, 0, 255, "cell", v)) return false;
  value = uint8_t(v);
  return true;
}

// Appends to `out` without clearing it, so successive tokens build one run of bytes. Each token
// must hold whole bytes: "0a1" is refused, not joined with the next token.
bool Compiler::Hex(std::string_view token, std::vector<uint8_t>& out) {
  if (token.size() % 2 != 0) return Fail("hex bytes: " + Quoted(token) + " has an odd digit count");
  for (size_t i = 0; i < token.size(); i += 2) {
    unsigned byte = 0;
    auto [end, ec] = std::from_chars(token.data() + i, token.data() + i + 2, byte, 16);
    // from_chars is content with a single digit, so for "4g" it succeeds after the 4; only the end
    // check catches the second character.
    if (ec != std::errc() || end != token.data() + i + 2)
      return Fail("hex bytes: " + Quoted(token) + " is not hexadecimal");
    out.push_back(uint8_t(byte));
  }
  return true;
}

// The field name goes to the resolver along with the wave name, so one wave can give a different
// number for its bank offset, loop start and loop end.
bool Compiler::ResolveWaveName(std::string_view field, std::string_view name, int64_t& value) {
  const std::string what = std::string(field) + ": ";
  if (!symbols_ || !symbols_->resolve)
    return Fail(what + Quoted(name) +
                " is not a number, and wave names need a bank to look them up in (songc --bank FILE)");
  if (std::optional<uint32_t> resolved = symbols_->resolve(field, name)) {
    value = *resolved;
    return true;
  }
  // A loop field that fails is looked up once more as "bank": if that works, the wave exists and
  // only its loop points are lacking, which earns a clearer message.
  if (field != "bank" && symbols_->resolve("bank", name))
    return Fail(what + "wave " + Quoted(name) + " has no loop points in the bank");
  return Fail(what + "wave " + Quoted(name) + " is not in the bank");
}

// Appends one line's rows to a machine or a pattern. Row width is not checked here, because a
// pattern belongs to no machine yet; EndMachine checks it once the rows have landed in one.
bool Compiler::RowLine(const Tokens& t, Rows& rows) {
  size_t cells = t.size();
  int64_t repeat = 1;
  // A last token such as "x3" is a repeat count, not a cell: "12 40 x3" adds three rows of two
  // cells. Alone on a line it is read as a cell, and fails as one.
  if (cells > 1 && t.back().size() > 1 && t.back()[0] == 'x') {
    if (!Number(t.back().substr(1), 1, 65535, "row repeat", repeat)) return false;
    --cells;
  }
  if (t[0] == "use") {
    if (cells != 2) return Fail("use: expected 'use NAME [xN]'");
    // A pattern enters the map only at its 'end', so it cannot use an unfinished version of
    // itself. Its rows are copied here, so defining the name again later changes only the uses
    // below that point.
    auto found = patterns_.find(t[1]);
    if (found == patterns_.end()) return Fail("use: no pattern named " + Quoted(t[1]) + " defined above");
    // Checked before inserting: nested patterns could otherwise ask for
    // billions of rows.
    if (rows.size() + uint64_t(found->second.size()) * uint64_t(repeat) > 65535) return Fail("more than 65535 rows");
    for (int64_t k = 0; k < repeat; ++k) rows.insert(rows.end(), found->second.begin(), found->second.end());
  } else if (t[0] == "empty" && cells == 1) {
    // 'empty' adds rows with no cells, not rows of zeros, so EndMachine accepts them only for a
    // machine whose rows need zero cells. The limit is 65535 because Emit stores the row count in
    // 16 bits.
    if (rows.size() + uint64_t(repeat) > 65535) return Fail("more than 65535 rows");
    for (int64_t k = 0; k < repeat; ++k) rows.emplace_back();
  } else {
    std::vector<uint8_t> row(cells);
    for (size_t c = 0; c < cells; ++c)
      if (!Cell(t[c], row[c])) return false;
    if (rows.size() + uint64_t(repeat) > 65535) return Fail("more than 65535 rows");
    for (int64_t k = 0; k < repeat; ++k) rows.push_back(row);
  }
  if (rows.size() > 65535) return Fail("more than 65535 rows");
  return true;
}

bool Compiler::MachineLine(const Tokens& t) {
  if (t.size() < 3) return Fail("machine: expected 'machine INDEX TYPE ...'");
  int64_t index = 0;
  if (!Number(t[1], 0, 254, "machine index", index)) return false;
  // Insisting on index order makes a machine's number its place in machines_, which is also the
  // order in which Emit writes types and blocks.
  if (index != int64_t(machines_.size()))
    return Fail("machine " + std::to_string(index) + " comes where machine " + std::to_string(machines_.size()) +
                " is due; list machines in index order");
  TextMachine m;
  m.line = line_;
  // A known type name wins; -1 sends anything else to Number, so a type can also be given by its
  // number.
  int64_t type = -1;
  if (const MachineTypeInfo* named = TypeInfoByTextName(std::string(t[2]))) type = named->id;
  if (type < 0 && !Number(t[2], 0, 255, "machine type", type)) return false;
  m.type = uint8_t(type);
  // Settings are name and value pairs in any order; one given twice keeps the later value.
  for (size_t i = 3; i < t.size(); i += 2) {
    if (i + 1 >= t.size()) return Fail("machine: " + Quoted(t[i]) + " needs a value");
    int64_t v = 0;
    if (t[i] == "start") {
      if (!Number(t[i + 1], 0, 65535, "start", v)) return false;
      m.startRow = uint32_t(v);
    } else if (t[i] == "end") {
      if (!Number(t[i + 1], 0, 65535, "end", v)) return false;
      m.endRow = uint32_t(v);
    } else if (t[i] == "columns") {
      if (!Number(t[i + 1], 0, 255, "columns", v)) return false;
      m.columns = uint32_t(v);
    } else {
      return Fail("machine: unknown setting " + Quoted(t[i]));
    }
  }
  const MachineTypeInfo& info = TypeInfo(m.type);
  if (m.type == kMasterBus && t.size() > 3) return Fail("machine: the master bus takes no settings");
  // `m` is moved away here, so its type is looked up and checked beforehand, and the code below
  // uses only `info`, `type` and the tokens.
  machines_.push_back(std::move(m));
  // Only a type with a block opens a body. After any other type the next line is a top-level
  // statement again, and an 'end' there would be an unknown statement.
  if (info.hasBlock)
    context_ = Context::kMachine;
  else if (t.size() > 3)
    return Fail("machine: type " + std::to_string(type) + " has no block, so no settings");
  return true;
}

// Works on the last machine, which is the open one because a new machine line is read only at top
// level. Lines that start with none of the three keywords are rows, so rows and the other lines
// may be mixed.
bool Compiler::BodyLine(const Tokens& t) {
  TextMachine& m = machines_.back();
  if (t[0] == "header") {
    if (m.type != kGranular) return Fail("header: only granular machines have a header");
    m.hasHeader = true;
    for (size_t i = 1; i < t.size(); i += 2) {
      if (i + 1 >= t.size()) return Fail("header: " + Quoted(t[i]) + " needs a value");
      std::string_view key = t[i], value = t[i + 1];
      int64_t v = 0;
      if (key == "flags") {
        if (!Number(value, 0, 255, "flags", v)) return false;
        m.granular.flags = uint8_t(v);
      } else if (key == "root") {
        if (!Number(value, -128, 127, "root", v)) return false;
        m.granular.rootKey = int8_t(v);
      } else if (key == "bank" || key == "loop-start" || key == "loop-end") {
        // A letter or underscore in front means a wave name; everything else must be a number.
        // "0x1F" starts with a digit, so it is read as hex, and a wave whose name starts with a
        // digit cannot be named here.
        const bool named = !value.empty() && (std::isalpha(static_cast<unsigned char>(value[0])) || value[0] == '_');
        if (named) {
          if (!ResolveWaveName(key, value, v)) return false;
        } else if (!Number(value, 0, 0xFFFFFFFFll, std::string(key).c_str(), v)) {
          return false;
        }
        (key == "bank"         ? m.granular.bankOffset
         : key == "loop-start" ? m.granular.loopStart
                               : m.granular.loopEnd) = uint32_t(v);
      } else {
        return Fail("header: unknown field " + Quoted(key));
      }
    }
    return true;
  }
  if (t[0] == "sample") {
    if (m.type != kGsmSampler) return Fail("sample: only gsm-sampler machines carry samples");
    if (t.size() != 6 || t[2] != "count" || t[4] != "format")
      return Fail("sample: expected 'sample SLOT count N format HEX'");
    if (m.samples.size() >= 10) return Fail("sample: at most 10 samples");
    GsmSample s;
    int64_t v = 0;
    if (!Number(t[1], 0, 9, "sample slot", v)) return false;
    s.slot = uint8_t(v);
    if (!Number(t[3], 0, 0xFFFFFFFFll, "decoded sample count", v)) return false;
    s.decoded = uint32_t(v);
    if (!Hex(t[5], s.format)) return false;
    // Emit writes the record without a length in front of it, so a record of another size would
    // shift every byte after it.
    if (s.format.size() != GsmWaveFormat::kRecordBytes)
      return Fail("sample: the format record is " + std::to_string(GsmWaveFormat::kRecordBytes) + " bytes");
    m.samples.push_back(std::move(s));
    return true;
  }
  if (t[0] == "bytes") {
    // Samples can only be added to gsm-sampler machines, so this check also turns the line away in
    // other machines. Long data may be spread over many 'bytes' lines, all added to the latest
    // sample.
    if (m.samples.empty()) return Fail("bytes: no sample above to add them to");
    for (size_t i = 1; i < t.size(); ++i)
      if (!Hex(t[i], m.samples.back().data)) return false;
    return true;
  }
  return RowLine(t, m.rows);
}

// Checks every row's width, which Emit relies on when it reads row[j] for each column without a
// check of its own. Row numbers in the message count from 0, after patterns and repeats are
// expanded.
bool Compiler::EndMachine() {
  TextMachine& m = machines_.back();
  context_ = Context::kTop;
  size_t cells = m.type == kMasterBus ? 3 : size_t(ParamsPerRow(m.type, int(m.columns)));
  for (size_t r = 0; r < m.rows.size(); ++r)
    if (m.rows[r].size() != cells)
      return Fail("machine " + std::to_string(machines_.size() - 1) + ": row " + std::to_string(r) + " has " +
                  std::to_string(m.rows[r].size()) + " cells, the machine needs " + std::to_string(cells));
  return true;
}

// Repeated statements differ: tag, tempo, rows-per-beat, length and order replace the earlier
// value, while connect and trailing add to it.
bool Compiler::Statement(const Tokens& t) {
  std::string_view key = t[0];
  int64_t v = 0;
  if (key == "tag") {
    tag_.clear();
    // The hex form needs a third token, so "tag hex" alone falls through and sets the letters h,
    // e, x. Either way the tag ends up four bytes long; three letters get a zero byte appended.
    if (t.size() == 3 && t[1] == "hex") {
      if (!Hex(t[2], tag_)) return false;
      if (tag_.size() != 4) return Fail("tag: hex form needs 4 bytes");
      return true;
    }
    if (t.size() != 2 || t[1].size() != 3) return Fail("tag: expected three letters or 'tag hex XXXXXXXX'");
    tag_.assign(t[1].begin(), t[1].end());
    tag_.push_back(0);
    return true;
  }
  if (key == "tempo" || key == "rows-per-beat") {
    if (t.size() != 2) return Fail(std::string(key) + ": expected one value");
    if (!Number(t[1], 1, 255, std::string(key).c_str(), v)) return false;
    (key == "tempo" ? tempo_ : rowsPerBeat_) = v;
    return true;
  }
  if (key == "length") {
    if (t.size() != 2) return Fail("length: expected one value");
    if (!Number(t[1], INT32_MIN, INT32_MAX, "length", v)) return false;
    length_ = v;
    hasLength_ = true;
    return true;
  }
  // The number of entries is compared with the number of machines only in Emit, so this line may
  // come before the machines it lists.
  if (key == "order") {
    hasOrder_ = true;
    order_.clear();
    for (size_t i = 1; i < t.size(); ++i) {
      if (!Number(t[i], 0, 255, "order", v)) return false;
      order_.push_back(uint8_t(v));
    }
    return true;
  }
  if (key == "connect") {
    if (t.size() != 4) return Fail("connect: expected 'connect SOURCE DESTINATION GAIN'");
    int64_t s = 0, d = 0, g = 0;
    if (!Number(t[1], 0, 255, "source", s) || !Number(t[2], 0, 255, "destination", d) ||
        !Number(t[3], 0, 255, "gain", g))
      return false;
    connections_.push_back({uint8_t(s), uint8_t(d), uint8_t(g)});
    // The count is written as one byte in Emit, hence 255.
    if (connections_.size() > 255) return Fail("connect: at most 255 connections");
    return true;
  }
  if (key == "trailing") {
    for (size_t i = 1; i < t.size(); ++i)
      if (!Hex(t[i], trailing_)) return false;
    return true;
  }
  if (key == "pattern") {
    if (t.size() != 2) return Fail("pattern: expected 'pattern NAME'");
    patternName_ = std::string(t[1]);
    patternRows_.clear();
    context_ = Context::kPattern;
    return true;
  }
  if (key == "machine") return MachineLine(t);
  return Fail("unknown statement " + Quoted(key));
}

// The loop runs while pos <= size so that a last line without a newline is read too. Text that
// ends in a newline gives one more empty line, which is counted and then skipped.
bool Compiler::Run(std::string_view text, std::vector<uint8_t>& song) {
  // The byte-order mark Windows editors put at the start of UTF-8 text.
  constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
  size_t pos = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    ++line_;
    Tokens t = SplitTokens(text.substr(pos, eol - pos));
    pos = eol + 1;
    if (t.empty()) continue;
    bool ok = true;
    if (context_ == Context::kTop) {
      ok = Statement(t);
    } else if (t[0] == "end" && t.size() == 1) {
      if (context_ == Context::kPattern) {
        // A name defined twice keeps the later rows. The moved-from patternRows_ is cleared by the
        // next 'pattern' line before it is filled again.
        patterns_[patternName_] = std::move(patternRows_);
        context_ = Context::kTop;
      } else {
        ok = EndMachine();
      }
    } else if (context_ == Context::kPattern) {
      ok = RowLine(t, patternRows_);
    } else {
      ok = BodyLine(t);
    }
    if (!ok) return false;
  }
  if (context_ != Context::kTop) return Fail("missing 'end' at the end of the text");
  return Emit(song);
}

// Checks what only the whole text can show, fills in defaults, then writes the parts in fixed
// order: tag, tempo, rows per beat, length, machine types, order, connections, blocks, trailing
// bytes.
bool Compiler::Emit(std::vector<uint8_t>& song) {
  if (tempo_ < 0) return Fail("no 'tempo' given");
  if (rowsPerBeat_ < 0) return Fail("no 'rows-per-beat' given");
  if (machines_.empty()) return Fail("no machines; machine 0 is the master bus");
  if (machines_.size() > 255) return Fail("more than 255 machines");
  size_t n = machines_.size();
  // Without an order line the machines go in index order with machine 0 last: four machines give
  // 1, 2, 3, 0.
  if (!hasOrder_) {
    for (size_t i = 1; i < n; ++i) order_.push_back(uint8_t(i));
    order_.push_back(0);
  }
  if (order_.size() != n)
    return Fail("order lists " + std::to_string(order_.size()) + " machines, the song has " + std::to_string(n));
  // The default length is the row count of the longest machine other than the master bus: machines
  // of 64 and 128 rows give 128.
  if (!hasLength_) {
    for (const TextMachine& m : machines_)
      if (m.type != kMasterBus) length_ = std::max<int64_t>(length_, int64_t(m.rows.size()));
  }

  song.clear();
  song.insert(song.end(), tag_.begin(), tag_.end());
  song.push_back(uint8_t(tempo_));
  song.push_back(uint8_t(rowsPerBeat_));
  // A negative length keeps its two's complement bits, so -1 is written as four 0xFF bytes.
  AppendU32(song, uint32_t(int32_t(length_)));
  song.push_back(uint8_t(n));
  for (const TextMachine& m : machines_) song.push_back(m.type);
  song.insert(song.end(), order_.begin(), order_.end());
  song.push_back(uint8_t(connections_.size()));
  for (const Connection& c : connections_) {
    song.push_back(c.source);
    song.push_back(c.destination);
    song.push_back(c.gainByte);
  }
  for (const TextMachine& m : machines_) {
    // Types were written above for all machines, but a type without a block adds nothing here, so
    // a reader needs the type list to match blocks to machines.
    if (!TypeInfo(m.type).hasBlock) continue;
    // The same width EndMachine checked; the two expressions must stay alike, or row[j] below
    // could run past a row.
    size_t cells = m.type == kMasterBus ? 3 : size_t(ParamsPerRow(m.type, int(m.columns)));
    if (m.type == kMasterBus) {
      AppendU16(song, uint32_t(m.rows.size()));
    } else {
      AppendU16(song, m.startRow);
      AppendU16(song, m.endRow);
      AppendU16(song, uint32_t(m.rows.size()));
      song.push_back(uint8_t(m.columns));
      if (m.type == kGsmSampler) {
        song.push_back(uint8_t(m.samples.size()));
        for (const GsmSample& s : m.samples) {
          song.push_back(s.slot);
          AppendU32(song, uint32_t(s.data.size()));
          AppendU32(song, s.decoded);
          song.insert(song.end(), s.format.begin(), s.format.end());
          song.insert(song.end(), s.data.begin(), s.data.end());
        }
      } else if (m.type == kGranular) {
        m.granular.AppendTo(song);
      }
    }
    // Column-major, as the format stores tracks.
    for (size_t j = 0; j < cells; ++j)
      for (const auto& row : m.rows) song.push_back(row[j]);
  }
  song.insert(song.end(), trailing_.begin(), trailing_.end());

  SongLayout layout;
  std::string problem;
  // Reads the finished bytes back with the song reader, which catches faults no single line shows.
  // Such a fault belongs to no line, so the message is set directly instead of through Fail.
  // `song` keeps the refused bytes.
  if (!ReadSongLayout(song.data(), song.size(), layout, problem)) {
    line_ = 0;
    error_ = "the compiled song is not playable: " + problem;
    return false;
  }
  return true;
}

}  // namespace

size_t MaxSongTextBytes() { return MaxSongBytes(); }

// Uses a new Compiler per call, so nothing carries over between songs. Without symbols a song
// still compiles as long as its header fields are numbers. On success `error` is left as it was,
// so go by the result.
bool CompileSongText(std::string_view text, std::vector<uint8_t>& song, std::string& error,
                     const SongSymbols* symbols) {
  Compiler compiler(symbols, error);
  return compiler.Run(text, song);
}

}  // namespace synth

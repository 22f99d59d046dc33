// The song docs against the code: the example in docs/song-format.md
// compiles and is heard, the cell names in docs/machines.md are the machine
// type table's, and songdump writes those names above each track.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "synth/MachineTypes.h"
#include "synth/OfflineRender.h"
#include "synth/SongText.h"

namespace synth_test {
namespace {

// A file that cannot be opened gives an empty string, which the tests then report as a missing
// example or section. The stream buffer iterators keep line breaks, which the searches for
// headings and fences depend on.
std::string ReadDoc(const std::string& name) {
  std::ifstream in(std::string(VELL_DOCS_DIR) + "/" + name);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The fenced block under the "## Example" heading.
std::string ExampleSong(const std::string& doc) {
  // The line breaks on both sides make this match a whole heading line and not the same words
  // inside a longer one.
  const size_t heading = doc.find("\n## Example\n");
  if (heading == std::string::npos) return {};
  const size_t open = doc.find("```\n", heading);
  if (open == std::string::npos) return {};
  const size_t close = doc.find("\n```", open + 4);
  if (close == std::string::npos) return {};
  // The 4 skips the opening fence with its line break, and the 1 keeps the line break before the
  // closing fence. With open at 10 and close at 30, the block is the 17 characters from 14 to 30.
  return doc.substr(open + 4, close - open - 4 + 1);
}

TEST(SongDocs, TheFormatExampleCompilesAndIsHeard) {
  const std::string example = ExampleSong(ReadDoc("song-format.md"));
  ASSERT_FALSE(example.empty()) << "no example block in docs/song-format.md";
  std::vector<uint8_t> song;
  std::string error;
  // No symbols are passed here and no bank is set below, so the example has to work without
  // either.
  ASSERT_TRUE(synth::CompileSongText(example, song, error)) << error << "\n" << example;

  synth::OfflineRenderOptions options;
  options.seconds = 4.0;
  std::vector<int16_t> pcm;
  ASSERT_TRUE(synth::RenderSong(song.data(), song.size(), options, pcm, error)) << error;
  ASSERT_EQ(pcm.size(), size_t(2 * 4 * 44100));
  double energy = 0;
  int loudest = 0;
  for (int16_t s : pcm) {
    energy += double(s) * s;
    loudest = std::max(loudest, std::abs(int(s)));
  }
  // The root mean square over both channels asks for sustained sound; a single loud click would
  // pass a peak test but not this one.
  EXPECT_GT(std::sqrt(energy / double(pcm.size())), 300.0);
  EXPECT_LT(loudest, 32767) << "the example clips";
}

// Section "## `name` (type N)" of docs/machines.md -> the names in the first
// column of its cell table, in order.
std::map<int, std::pair<std::string, std::vector<std::string>>> DocumentedCells(const std::string& doc) {
  // Keyed by type number; the pair holds the machine's name and its cell names in table order.
  std::map<int, std::pair<std::string, std::vector<std::string>>> sections;
  const std::regex heading(R"(^## `([a-z-]+)` \(type (\d+)\)$)");
  // The backticks around the name keep table headings and separator rows from being taken for
  // cells.
  const std::regex cell(R"(^\| `([a-z0-9-]+)` \|)");
  std::istringstream lines(doc);
  // -1 means that the current line is outside any machine section.
  int type = -1;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, heading)) {
      type = std::stoi(m[2]);
      sections[type].first = m[1];
    } else if (line.rfind("## ", 0) == 0) {
      // Another second-level heading ends the machine section, so tables under it do not add cells
      // to the machine before.
      type = -1;
    } else if (type >= 0 && std::regex_search(line, m, cell)) {
      sections[type].second.push_back(m[1]);
    }
  }
  return sections;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), {}};
}

TEST(SongDocs, TheMachineReferenceNamesEveryCellAsTheTypeTableDoes) {
  const auto sections = DocumentedCells(ReadDoc("machines.md"));
  int typesWithBlocks = 0;
  // Goes through every value a type byte can have, so a documented section for a type without a
  // block is caught as well as a missing one.
  for (int id = 0; id < 256; ++id) {
    const synth::MachineTypeInfo& info = synth::TypeInfo(uint8_t(id));
    if (!info.hasBlock) {
      EXPECT_EQ(sections.count(id), 0u) << "type " << id << " has no block but a section";
      continue;
    }
    ++typesWithBlocks;
    SCOPED_TRACE(info.textName);
    const auto found = sections.find(id);
    ASSERT_NE(found, sections.end()) << "no section for type " << id;
    EXPECT_EQ(found->second.first, info.textName);
    // Fixed cells come first, then those of one column, the same order and column count as the
    // ParamsPerRow call below.
    std::vector<std::string> names = Words(info.fixedCellNames);
    for (const std::string& name : Words(info.columnCellNames)) names.push_back(name);
    EXPECT_EQ(found->second.second, names);
    // The names cover exactly the cells a row has (master rows have 3).
    const size_t cells = id == synth::kMasterBus ? 3 : size_t(synth::ParamsPerRow(uint8_t(id), 1));
    EXPECT_EQ(names.size(), cells);
  }
  // Adding or removing a type with a block means changing this number along with the docs.
  EXPECT_EQ(typesWithBlocks, 17);
}

TEST(SongDocs, SongdumpNamesTheCellsAboveEachTrack) {
  const char* text = R"(
tempo 126
rows-per-beat 4
machine 0 master
  - 4 126
end
machine 1 filter
  1 120 40
end
machine 2 gsm-sampler columns 2
  C-4 0 0 0 0 ... 0 0 0 0
end
)";
  std::vector<uint8_t> song, again;
  std::string dumped, error;
  ASSERT_TRUE(synth::CompileSongText(text, song, error)) << error;
  ASSERT_TRUE(synth::DumpSongText(song.data(), song.size(), dumped, error)) << error;
  // With two columns the gsm-sampler's five cell names are repeated with the column number added,
  // ten in all, and the tenth goes on a second comment line.
  const char* expected[] = {
      "machine 1 filter\n  # 3 cells per row: mode cutoff resonance\n    1 120  40\n",
      "  # 10 cells per row: note1 slot1 volume1 effect1 effect-value1 note2 slot2 volume2 effect2\n"
      "  #   effect-value2\n",
  };
  for (const char* e : expected) EXPECT_NE(dumped.find(e), std::string::npos) << e << "\nin:\n" << dumped;
  // The comments are comments: the dump compiles back to the same bytes.
  ASSERT_TRUE(synth::CompileSongText(dumped, again, error)) << error;
  // Comparing bytes also shows that the padding of the dumped cells changes nothing.
  EXPECT_EQ(again, song);
}

}  // namespace
}  // namespace synth_test

/*
 * Checks that the song reader finds machine blocks where the bytes put them, and that it turns
 * down damaged songs with an error naming the place. Song text is compiled to bytes, which
 * ReadSongLayout turns into offsets, sizes and parameter tracks. The damage tests start from one
 * good song and corrupt a fresh copy, at places found through its layout, or cut it short. The
 * last test loads a bad song into the synthesizer, which must still keep time.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/SongData.h"
#include "platform/Random.h"
#include "synth/SongReader.h"
#include "tests/synth/SongFixtures.h"

namespace synth_test {
namespace {

using synth::SongLayout;

// ASSERT macros cannot be used in a function that returns a value, so a failed parse is recorded
// and the test goes on.
SongLayout Read(const std::vector<uint8_t>& song) {
  SongLayout layout;
  std::string error;
  EXPECT_TRUE(synth::ReadSongLayout(song.data(), song.size(), layout, error)) << error;
  return layout;
}

TEST(SongReader, ParametersPerRowFollowTheTypeTable) {
  // Filters ignore the note-column byte; saw synths add one cell per column.
  auto song = Compile(R"(
tempo 126
rows-per-beat 4
machine 0 master
end
machine 1 filter columns 5
  1 2 3
  4 5 6
end
machine 2 saw-synth start 0 end 10 columns 2
  0 0 0 0 0 0 0 0 0 0 0 0 0 C-4 E-4
end
)");
  SongLayout layout = Read(song);
  ASSERT_EQ(layout.machineCount, 3);
  EXPECT_EQ(layout.machines[1].block.paramsPerRow, 3);
  EXPECT_EQ(layout.machines[1].block.noteColumns, 5);
  // A 7-byte block header, then rows * parameters cells: 7 + 2 * 3 = 13 here. The saw has 13 fixed
  // cells and 2 note cells, so its one row makes 7 + 15 = 22.
  EXPECT_EQ(layout.machines[1].blockSize, 7u + 2 * 3);
  EXPECT_EQ(layout.machines[2].block.paramsPerRow, 15);
  EXPECT_EQ(layout.machines[2].blockSize, 7u + 15);
  EXPECT_EQ(layout.endOffset, song.size());
  // Column-major storage: parameter j of row i at i + j * rows.
  const uint8_t* track = layout.machines[1].block.track;
  // For example, parameter 1 of row 0 sits at 0 + 1 * 2 = 2, which holds 2.
  EXPECT_EQ(std::vector<uint8_t>(track, track + 6), (std::vector<uint8_t>{1, 4, 2, 5, 3, 6}));
}

TEST(SongReader, IdsWithoutAMachineTakeNoBytes) {
  for (int id : {7, 30}) {
    auto song = Compile(
        "tempo 126\nrows-per-beat 4\nmachine 0 master\nend\nmachine 1 filter\n 1 2 3\nend\n"
        "machine 2 " +
        std::to_string(id) + "\nmachine 3 filter\n 7 8 9\nend\n");
    SongLayout layout = Read(song);
    EXPECT_EQ(layout.machines[2].blockSize, 0u) << id;
    // Both blocks share an offset, so machine 3's first cell still reads 7; a byte taken for the
    // empty slot would shift it.
    EXPECT_EQ(layout.machines[3].blockOffset, layout.machines[2].blockOffset) << id;
    EXPECT_EQ(layout.machines[3].block.track[0], 7) << id;
    EXPECT_EQ(layout.endOffset, song.size()) << id;
  }
}

TEST(SongReader, EmbeddedSongParsesToItsEndWithItsLengthBehind) {
  uint32_t n = data::SongDataLength;
  std::vector<uint8_t> song(data::SongData, data::SongData + n);
  SongLayout layout = Read(song);
  EXPECT_EQ(layout.endOffset, n);
  const uint8_t* copy = data::SongData + n;
  // The length is stored little-endian in the four bytes after the song, outside the copy made
  // above. The cast keeps the top byte from being shifted into an int's sign bit.
  EXPECT_EQ(uint32_t(copy[0] | copy[1] << 8 | copy[2] << 16 | uint32_t(copy[3]) << 24), n);
}

// A valid song with every kind of block the reader checks; the malformed
// cases below corrupt it at known places.
const char* kCheckedSong = R"(
tempo 126
rows-per-beat 4
order 1 2 3 0
connect 1 2 255
connect 2 0 255
machine 0 master
  - 4 126
end
machine 1 gsm-sampler start 0 end 100 columns 1
  sample 0 count 160 format 31000100445600005d0400004100000002004001
  bytes 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00
  1 2 3 4 5
end
machine 2 granular start 0 end 100 columns 1
  header flags 1 root 60 bank 1000 loop-start 0 loop-end 10
  0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 C-4
end
machine 3 filter
  1 2 3
end
)";

struct Corruption {
  const char* name;
  size_t offset;  // byte to change, counted from the start of the song
  uint8_t value;
  const char* expectedText;  // must appear in the error
  size_t secondOffset = 0;   // a second byte to change, when not 0
  uint8_t secondValue = 0;
};

TEST(SongReader, MalformedSongsNameTheOffsetAndField) {
  std::vector<uint8_t> good = Compile(kCheckedSong);
  SongLayout layout = Read(good);
  const size_t n = 4;  // machines
  // With 4 machines the order fills bytes 15 to 18 and the connections start at 20, three bytes
  // each, so connections + 4 is the second one's destination.
  const size_t order = 11 + n, connections = 12 + 2 * n;
  // The track cells start at master + 2; with a single row, volume, rows per beat and tempo follow
  // one another from there.
  const size_t master = layout.machines[0].blockOffset;
  const size_t gsm = layout.machines[1].blockOffset + 7;
  const size_t granular = layout.machines[2].blockOffset;
  // The good order is 1 2 3 0. Writing only a 0 first would list the master twice, so that case
  // also writes 1 last: 0 2 3 1 lists each machine once and breaks just the master-last rule.
  const Corruption cases[] = {
      {"zero tempo", 4, 0, "offset 4 (tempo)"},
      {"zero rows per beat", 5, 0, "offset 5 (rows per beat)"},
      {"no machines", 10, 0, "offset 10 (machine count)"},
      {"order index too large", order, 9, "process order, position 0"},
      {"order index twice", order + 1, 1, "listed twice"},
      {"master not last", order, 0, "must come last", order + 3, 1},
      {"connection source", connections, 4, "connection 0 source"},
      {"connection destination", connections + 4, 200, "connection 1 destination"},
      {"master rows per beat 0", master + 2 + 1, 0, "master rows-per-beat, row 0"},
      {"master tempo 0", master + 2 + 2, 0, "master tempo, row 0"},
      {"too many samples", gsm, 11, "at most 10"},
      {"sample slot out of range", gsm + 1, 1, "sample 0 slot"},
      {"absurd decoded count", gsm + 1 + 5 + 3, 0x7f, "decoded sample count"},
      {"compressed size overruns", gsm + 1 + 1 + 2, 0x10, "compressed data"},
      {"too many note columns", granular + 6, 11, "note columns"},
      {"track rows overrun", granular + 4, 200, "machine 2 parameter track"},
  };
  for (const Corruption& c : cases) {
    std::vector<uint8_t> bad = good;
    ASSERT_LT(c.offset, bad.size()) << c.name;
    bad[c.offset] = c.value;
    if (c.secondOffset) bad[c.secondOffset] = c.secondValue;
    SongLayout out;
    std::string error;
    EXPECT_FALSE(synth::ReadSongLayout(bad.data(), bad.size(), out, error)) << c.name;
    EXPECT_NE(error.find(c.expectedText), std::string::npos) << c.name << ": " << error;
  }
}

TEST(SongReader, EveryTruncationIsAnErrorNotAnOverrun) {
  std::vector<uint8_t> good = Compile(kCheckedSong);
  // Starts at 0, so empty input must be an error too, and stops one byte short of the whole song.
  for (size_t size = 0; size < good.size(); ++size) {
    // A fresh copy of exactly `size` bytes, so a sanitizer sees any overrun.
    std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(size));
    SongLayout out;
    std::string error;
    EXPECT_FALSE(synth::ReadSongLayout(cut.data(), cut.size(), out, error)) << size;
    EXPECT_NE(error.find("song error at offset"), std::string::npos) << size << ": " << error;
  }
}

TEST(SongReader, MalformedSongLoadsAsSilenceAndTheClockStillRuns) {
  std::vector<uint8_t> bad = Compile(kCheckedSong);
  bad[4] = 0;
  synth::Synthesizer s;
  std::string error;
  EXPECT_FALSE(s.LoadSong(bad.data(), bad.size(), platform::ThreadRandom(), &error));
  EXPECT_NE(error.find("tempo"), std::string::npos);
  // Filled with 1.0 so that the 0.0 found at the end proves silence was written.
  std::vector<float> out(2 * 44100, 1.0f);
  // This pair gets the row clock going, as for a good song; the next call must then find 1000
  // frames in the row.
  s.FinishFrames(s.RenderNext(out.data(), 1000));
  EXPECT_EQ(s.RenderNext(out.data(), 1000), 1000);
  EXPECT_EQ(out[0], 0.0f);
}

}  // namespace
}  // namespace synth_test

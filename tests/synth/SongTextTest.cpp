/*
 * Checks the song text compiler, the dumper and the note names against the binary song format and
 * against each other. Two tests share kEverything: one sends its compiled bytes through a dump and
 * a second compile and wants identical bytes back, the other reads them with ReadSongLayout and
 * compares fields with the text. The remaining song tests feed short texts to CompileSongText and
 * compare the resulting bytes or error messages.
 */
#include <gtest/gtest.h>

#include <string>

#include "synth/SongReader.h"
#include "synth/SongText.h"
#include "tests/synth/EveryMachineSong.h"
#include "tests/synth/SongFixtures.h"

namespace synth_test {
namespace {

// Every construct of the text: patterns and repeats, note names, keep cells,
// a GSM sample list, a granular header, ids without a block, zero-cell rows,
// a non-letter tag and bytes after the last block.
const char* kEverything = R"(
tag hex 01ff0203
tempo 140
rows-per-beat 3
length -5
order 3 1 2 4 5 6 0
connect 1 0 255
connect 2 0 0
connect 6 5 17

pattern pair
  0 0 0 0 0 0 0 0 0 0 0 0 0 C-4 off
  - - - - - - - - - - - - - ... C#12
end

machine 0 master
  200 4 - x2
  - - 130
end
machine 1 saw-synth start 3 end 9 columns 2
  use pair x3
  1 2 3 4 5 6 7 8 9 10 11 12 13 0x41 255
end
machine 2 gsm-sampler start 0 end 65535 columns 0
  sample 1 count 160 format 31000100445600005d0400004100000002004001
  bytes 0011223344
  sample 0 count 0 format 0000000000000000000000000000000000000000
  empty x4
end
machine 3 7
machine 4 granular start 1 end 2 columns 1
  header flags 5 root -12 bank 123456 loop-start 7 loop-end 4000000000
  1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 B-9
end
machine 5 30
machine 6 filter columns 5
  1 2 3
end
trailing 00ff
)";

// The comparison is on bytes, never on text, so the dump is free to word a song differently from
// its source as long as nothing is lost.
TEST(SongText, DumpThenCompileGivesTheSameBytes) {
  std::vector<uint8_t> everything = Compile(kEverything);
  std::vector<uint8_t> embedded = EmbeddedSong();
  for (const auto* song : {&everything, &embedded}) {
    std::string text, error;
    ASSERT_TRUE(synth::DumpSongText(song->data(), song->size(), text, error)) << error;
    std::vector<uint8_t> again;
    ASSERT_TRUE(synth::CompileSongText(text, again, error)) << error << "\n" << text;
    EXPECT_EQ(again, *song) << text;
  }
}

TEST(SongText, CompilesToTheByteLayout) {
  std::vector<uint8_t> song = Compile(kEverything);
  synth::SongLayout layout;
  std::string error;
  ASSERT_TRUE(synth::ReadSongLayout(song.data(), song.size(), layout, error)) << error;
  // The tag's hex digits are stored in the order written: 01ff0203 puts 0x01 in byte 0 and 0x03 in
  // byte 3.
  EXPECT_EQ(song[0], 0x01);
  EXPECT_EQ(song[3], 0x03);
  EXPECT_EQ(layout.tempo, 140);
  EXPECT_EQ(layout.songLength, -5);
  // "200 4 - x2" makes two rows and "- - 130" one. masterTempo holds the third cell of each row,
  // and a "-" cell is stored as 255, hence 255, 255, 130.
  EXPECT_EQ(layout.masterRows, 3);
  EXPECT_EQ(std::vector<uint8_t>(layout.masterTempo, layout.masterTempo + 3), (std::vector<uint8_t>{255, 255, 130}));

  const synth::MachineBlock& saw = layout.machines[1].block;
  // The two-row pattern used three times plus one literal row gives 2 * 3 + 1 = 7. Each row has 13
  // parameter cells and two note cells, so the notes begin after 13 columns of 7 bytes.
  EXPECT_EQ(saw.trackRows, 7);
  EXPECT_EQ(saw.startRow, 3);
  // Note column 0 of every row, then column 1 (column-major).
  const uint8_t* notes = saw.track + 13 * 7;
  // "..." is stored as 0 and "off" as 255. The literal row's 0x41 and 255 close the two columns,
  // showing that plain numbers and note names yield the same bytes.
  EXPECT_EQ(std::vector<uint8_t>(notes, notes + 14),
            (std::vector<uint8_t>{0x41, 0, 0x41, 0, 0x41, 0, 0x41, 255, 0xC2, 255, 0xC2, 255, 0xC2, 255}));

  // With no columns a row takes no bytes, so the count from "empty x4" has to survive without any
  // track data to derive it from.
  EXPECT_EQ(layout.machines[2].block.trackRows, 4);
  EXPECT_EQ(layout.machines[2].block.paramsPerRow, 0);
  EXPECT_EQ(layout.machines[3].blockSize, 0u);
  // The packed header starts with one byte of flags, one signed byte of root key and three bytes
  // of bank offset, low byte first: 123456 is 0x01E240, stored as 40 E2 01.
  const uint8_t* header = layout.machines[4].block.body;
  EXPECT_EQ(header[0], 5);
  EXPECT_EQ(int8_t(header[1]), -12);
  EXPECT_EQ(header[2] | header[3] << 8 | header[4] << 16, 123456);
  // The reader's records carry the same fields, for the machines and the dumper.
  const synth::GranularHeader& granular = layout.machines[4].block.granular;
  EXPECT_EQ(granular.flags, 5);
  EXPECT_EQ(granular.rootKey, -12);
  EXPECT_EQ(granular.bankOffset, 123456u);
  EXPECT_EQ(granular.loopStart, 7u);
  // This value is above the largest signed 32-bit number, so it fails if a loop point passes
  // through an int on the way.
  EXPECT_EQ(granular.loopEnd, 4000000000u);
  const std::vector<synth::GsmSampleEntry>& samples = layout.machines[2].block.samples.entries;
  ASSERT_EQ(samples.size(), 2u);
  // Entries keep the order of the text, not of the slot numbers: slot 1 is written first and stays
  // first.
  EXPECT_EQ(samples[0].slot, 1);
  EXPECT_EQ(samples[0].decodedSamples, 160u);
  EXPECT_EQ(samples[0].size, 5u);
  // The format's hex is raw little-endian bytes: after 3100 and 0100 comes 44560000, which reads
  // as 0x5644.
  EXPECT_EQ(samples[0].format.samplesPerSecond, 0x5644u);
  EXPECT_EQ(samples[0].data[4], 0x44);
  EXPECT_EQ(samples[1].slot, 0);
  EXPECT_EQ(samples[1].size, 0u);
  // This track has a single row, so the byte index equals the column: 17 numbers, then the note
  // B-9 at index 17.
  EXPECT_EQ(layout.machines[4].block.track[17], 0x9C);
  // The two bytes of "trailing 00ff" stay in the song but lie past the end that the reader
  // reports.
  EXPECT_EQ(layout.endOffset, song.size() - 2);
}

TEST(SongText, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"tempo 0\n", "line 1: tempo: 0 is outside 1..255"},
      {"tempo 126\nrows-per-beat 4\n", "no machines"},
      {"tempo 126\nmachine 0 master\nend\n", "no 'rows-per-beat'"},
      {"tempo 126\nrows-per-beat 4\nmachine 1 filter\n", "line 3: machine 1 comes where machine 0 is due"},
      {"tempo 126\nrows-per-beat 4\nmachine 0 master\n 1 2\nend\n",
       "line 5: machine 0: row 0 has 2 cells, the machine needs 3"},
      {"tempo 126\nrows-per-beat 4\nmachine 0 master\n 1 2 q\nend\n", "line 4: cell: 'q' is not a number"},
      {"tempo 126\nrows-per-beat 4\nmachine 0 master\n 1 2 256\nend\n", "256 is outside 0..255"},
      {"tempo 126\nrows-per-beat 4\nmachine 0 master\n", "missing 'end'"},
      {"tempo 126\nrows-per-beat 4\nmachine 0 master\n use nothing\nend\n", "line 4: use: no pattern named 'nothing'"},
      {"tempo 126\nrows-per-beat 4\nmachine 0 master\nend\nmachine 1 bogus\n",
       "line 5: machine type: 'bogus' is not a number"},
      {"tempo 126\nrows-per-beat 4\nmachine 0 master\nend\norder 0 0\n", "order lists 2 machines, the song has 1"},
      {"tempo 126\nrows-per-beat 4\nmachine 0 master\n 1 0 126\nend\n", "not playable: song error at offset"},
      {"tempo 126\nrows-per-beat 4\nmachine 0 master\nend\nconnect 0 3 255\n", "connection 0 destination"},
      {"bpm 126\n", "line 1: unknown statement 'bpm'"},
      {"tag hex 0102\n", "tag: hex form needs 4 bytes"},
      // Nested repeats would ask for 65535^3 rows: refused before any is made.
      {"pattern a\n 1 2 3 x65535\nend\npattern b\n use a x65535\nend\n", "line 5: more than 65535 rows"},
  };
  // Both outputs are fresh for each case, so a message left by an earlier case cannot satisfy a
  // later one.
  for (const Case& c : cases) {
    std::vector<uint8_t> song;
    std::string error;
    EXPECT_FALSE(synth::CompileSongText(c.text, song, error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << "\n got: " << error;
  }
}

// What editors and mistakes put into a text file: a UTF-8 byte-order mark
// (as Windows editors save) is no statement; a line of megabytes is named
// by its start and length, not printed whole.
TEST(SongText, AByteOrderMarkIsReadAndALongMistakeIsQuotedInPart) {
  const std::string text = "tempo 126\nrows-per-beat 4\nmachine 0 master\n 1 126 4\nend\n";
  std::vector<uint8_t> plain, marked;
  std::string error;
  ASSERT_TRUE(synth::CompileSongText(text, plain, error)) << error;
  // A hex escape takes in every hex digit that follows it; the "#" ends \xbf here. A letter such
  // as "a" in its place would become part of the escape.
  ASSERT_TRUE(synth::CompileSongText("\xef\xbb\xbf# saved on Windows\n" + text, marked, error)) << error;
  EXPECT_EQ(marked, plain);

  // 10 << 20 is 10485760, the byte count the message must give after the first 48 characters.
  const std::string huge(10 << 20, 'q');
  EXPECT_FALSE(synth::CompileSongText("tempo 126\n" + huge + "\n", marked, error));
  EXPECT_EQ(error, "line 2: unknown statement '" + huge.substr(0, 48) + "...' (10485760 bytes)");
}

TEST(SongText, SymbolicBankValuesGoThroughTheResolverBothWays) {
  synth::SongSymbols symbols;
  // The resolver knows "choir" only as a bank value. The same name in loop-start yields nullopt,
  // which the second missing-wave case below relies on.
  symbols.resolve = [](std::string_view field, std::string_view name) -> std::optional<uint32_t> {
    if (field == "bank" && name == "choir") return 0x10203;
    return std::nullopt;
  };
  symbols.name = [](std::string_view field, uint32_t value) -> std::optional<std::string> {
    if (field == "bank" && value == 0x10203) return "choir";
    return std::nullopt;
  };
  std::string text =
      "tempo 126\nrows-per-beat 4\nmachine 0 master\nend\n"
      "machine 1 granular start 0 end 9 columns 0\n"
      " header flags 0 root 60 bank choir loop-start 0 loop-end 0\n"
      " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nend\n";
  std::vector<uint8_t> song;
  std::string error;
  ASSERT_TRUE(synth::CompileSongText(text, song, error, &symbols)) << error;
  std::string dumped;
  ASSERT_TRUE(synth::DumpSongText(song.data(), song.size(), dumped, error, &symbols));
  EXPECT_NE(dumped.find("bank choir"), std::string::npos) << dumped;
  // The same text without symbols must fail, and the message has to point the user to the --bank
  // option.
  EXPECT_FALSE(synth::CompileSongText(text, song, error)) << "without the resolver the name is unknown";
  EXPECT_NE(error.find("line 6: bank: 'choir' is not a number"), std::string::npos) << error;
  EXPECT_NE(error.find("--bank"), std::string::npos) << error;

  // With a bank, a name it lacks is reported as a missing wave, by name.
  struct Missing {
    const char* header;
    const char* expected;
  } missing[] = {
      {"bank organ loop-start 0 loop-end 0", "line 6: bank: wave 'organ' is not in the bank"},
      {"bank choir loop-start choir loop-end 0", "line 6: loop-start: wave 'choir' has no loop points in the bank"},
  };
  for (const Missing& m : missing) {
    std::string bad = text;
    bad.replace(bad.find("bank choir loop-start 0 loop-end 0"), 34, m.header);
    EXPECT_FALSE(synth::CompileSongText(bad, song, error, &symbols)) << m.header;
    EXPECT_EQ(error, m.expected);
  }
}

TEST(SongText, BinaryInputIsQuotedEscapedInTheError) {
  // What a compiled song given by mistake looks like: a NUL and other
  // control bytes inside the first token.
  const char bytes[] = "tempo 126\nVEL\0\x7e\x01\xff rest\n";
  // The explicit length keeps the NUL inside the text, where building from a bare pointer would
  // stop after "VEL". The -1 drops the literal's own terminator.
  const std::string text(bytes, sizeof bytes - 1);
  std::vector<uint8_t> song;
  std::string error;
  EXPECT_FALSE(synth::CompileSongText(text, song, error));
  // The token runs to the space, past the NUL. Byte 0x7e is printable and appears as "~"; the
  // others become \x escapes.
  EXPECT_EQ(error, "line 2: unknown statement 'VEL\\x00~\\x01\\xff'");
}

TEST(SongText, NoteNames) {
  // The high four bits are the octave and the low four the semitone counted from 1: C-4 is 0x41,
  // and A#3 is semitone 11, so 0x3B. Octave 16 would not fit in four bits.
  EXPECT_EQ(synth::ParseNoteName("C-4"), uint8_t(0x41));
  EXPECT_EQ(synth::ParseNoteName("A#3"), uint8_t(0x3B));
  EXPECT_EQ(synth::ParseNoteName("C#12"), uint8_t(0xC2));
  EXPECT_EQ(synth::ParseNoteName("H-4"), std::nullopt);
  EXPECT_EQ(synth::ParseNoteName("C-16"), std::nullopt);
  EXPECT_EQ(synth::NoteName(0x41), "C-4");
  // Low digits 0 and 13 lie outside the semitones 1 to 12, so they have no name.
  EXPECT_EQ(synth::NoteName(0x40), "");
  EXPECT_EQ(synth::NoteName(0x4D), "");
}

}  // namespace
}  // namespace synth_test

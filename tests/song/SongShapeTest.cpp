// The embedded song keeps the shape the show is built around (machine list,
// processing order, routing, instrument windows, the settings the machines
// are tuned for), and every granular header points at a wave of the
// program's bank with that wave's own root key and loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/ProgramBank.h"
#include "data/SongData.h"
#include "synth/bank/DlsIndex.h"
#include "synth/bank/WaveBank.h"
#include "platform/os/Environment.h"
#include "synth/SongReader.h"

namespace song_test {
namespace {

// GoogleTest builds a new fixture for each test, so the song is parsed afresh every time and no
// test sees another's layout. A failed ASSERT in SetUp also skips the test body, so the bodies may
// rely on a layout that was read completely.
class EmbeddedSong : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(synth::ReadSongLayout(data::SongData, data::SongDataLength, layout_, error)) << error;
  }

  // The index is not checked here. The tests pass machine numbers from 1 to 19, which fit the
  // machine count of 20 that HeaderTablesAndRouting asserts.
  const synth::MachineBlock& Block(int machine) const { return layout_.machines[size_t(machine)].block; }
  // The single row of an effect's track, parameter by parameter.
  std::vector<int> EffectRow(int machine) const {
    const synth::MachineBlock& b = Block(machine);
    std::vector<int> row;
    // The track holds all rows of one parameter before the next parameter begins, so p * trackRows
    // is row 0 of parameter p. With one row that is simply entry p; with 704 rows, parameter 2
    // would start at entry 1408.
    for (int p = 0; p < b.paramsPerRow; ++p) row.push_back(b.track[size_t(p) * size_t(b.trackRows)]);
    return row;
  }

  synth::SongLayout layout_;
};

TEST_F(EmbeddedSong, HeaderTablesAndRouting) {
  EXPECT_EQ(data::SongDataLength, 63049u);
  uint32_t storedLength = 0;
  // The length is stored a second time in the four bytes just past the counted data, so the array
  // must reach that far. It is copied bytewise because offset 63049 is odd and a direct 32-bit
  // read would be misaligned.
  std::memcpy(&storedLength, data::SongData + data::SongDataLength, 4);
  EXPECT_EQ(storedLength, 63049u);
  EXPECT_EQ(layout_.endOffset, 63049u);

  EXPECT_EQ(layout_.tempo, 126);
  EXPECT_EQ(layout_.rowsPerBeat, 4);
  // At 44100 frames a second, 44100 * 60 / (126 * 4) is exactly 5250 frames, so no rounding builds
  // up from row to row.
  EXPECT_EQ(synth::SamplesPerRow(layout_.tempo, layout_.rowsPerBeat), 5250);
  EXPECT_EQ(layout_.songLength, 704);

  // Indexed by machine number. The three granular machines 1, 6 and 14 share type 23, and the
  // three delays 2, 8 and 17 share type 5.
  const std::vector<uint8_t> types = {0, 23, 5, 22, 20, 6, 23, 9, 5, 22, 4, 4, 6, 4, 23, 9, 24, 5, 9, 24};
  // Holds each machine once, placed after all the machines that feed it, with the master, machine
  // 0, last. Machine 4, for example, comes before 10, 11 and 13, and those come before 12, where
  // their signals meet. A changed connection must keep this order valid.
  const std::vector<uint8_t> order = {14, 6, 15, 1, 4, 16, 19, 7, 18, 13, 10, 11, 2, 8, 12, 3, 17, 9, 5, 0};
  ASSERT_EQ(layout_.machineCount, 20);
  EXPECT_EQ(std::vector<uint8_t>(layout_.types, layout_.types + 20), types);
  EXPECT_EQ(std::vector<uint8_t>(layout_.processOrder, layout_.processOrder + 20), order);

  // Each entry is source, destination and gain byte. Machine 5 gathers the three branches 3, 9 and
  // 17 with gains 22, 5 and 98 and is the only one that feeds the master.
  const uint8_t connections[21][3] = {
      {5, 0, 255},  {18, 2, 255},  {2, 3, 255},  {3, 5, 22},    {9, 5, 5},     {17, 5, 98},   {19, 7, 255},
      {7, 8, 255},  {8, 9, 255},   {4, 10, 255}, {4, 11, 255},  {10, 12, 255}, {11, 12, 255}, {13, 12, 108},
      {4, 13, 255}, {14, 15, 255}, {1, 16, 255}, {15, 16, 255}, {12, 17, 255}, {16, 18, 255}, {6, 19, 255}};
  ASSERT_EQ(layout_.connectionCount, 21);
  for (int j = 0; j < 21; ++j) {
    const synth::Connection c = layout_.ConnectionAt(j);
    EXPECT_EQ(c.source, connections[j][0]) << "connection " << j;
    EXPECT_EQ(c.destination, connections[j][1]) << "connection " << j;
    EXPECT_EQ(c.gainByte, connections[j][2]) << "connection " << j;
  }

  ASSERT_EQ(layout_.masterRows, 1);
  EXPECT_EQ(layout_.masterVolume[0], 255);
  EXPECT_EQ(layout_.masterRowsPerBeat[0], 4);
  EXPECT_EQ(layout_.masterTempo[0], 126);
}

TEST_F(EmbeddedSong, InstrumentWindowsAndEffectBlocks) {
  struct Instrument {
    int machine, columns, startRow, endRow, paramsPerRow;
  };
  // All four windows close at row 672, 32 rows before the tracks end at 704. Machine 4 starts at
  // row 192, which at 5250 frames a row is frame 1008000, about 22.9 seconds in.
  const Instrument instruments[] = {
      {1, 3, 0, 672, 20}, {14, 2, 0, 672, 19}, {4, 1, 192, 672, 30}, {6, 3, 320, 672, 20}};
  for (const Instrument& want : instruments) {
    const synth::MachineBlock& b = Block(want.machine);
    SCOPED_TRACE("machine " + std::to_string(want.machine));
    EXPECT_EQ(b.noteColumns, want.columns);
    EXPECT_EQ(b.startRow, want.startRow);
    EXPECT_EQ(b.endRow, want.endRow);
    EXPECT_EQ(b.trackRows, 704);
    EXPECT_EQ(b.paramsPerRow, want.paramsPerRow);
  }
  // These are all the machines besides the master and the four instruments. Their end row is the
  // largest 16-bit value, far past row 704, and their single track row means the settings stay the
  // same throughout.
  for (int machine : {2, 3, 5, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19}) {
    const synth::MachineBlock& b = Block(machine);
    SCOPED_TRACE("effect " + std::to_string(machine));
    EXPECT_EQ(b.startRow, 0);
    EXPECT_EQ(b.endRow, 65535);
    EXPECT_EQ(b.trackRows, 1);
    EXPECT_EQ(b.noteColumns, 0);
  }
}

// The settings the machines were tuned for: the bass's resonant band-pass
// pair and low-pass, its stereo echo, the master compressor, and the two
// equalizers with fixed curves.
TEST_F(EmbeddedSong, TunedEffectSettings) {
  EXPECT_EQ(EffectRow(10), (std::vector<int>{3, 13, 244}));
  EXPECT_EQ(EffectRow(11), (std::vector<int>{3, 13, 246}));
  EXPECT_EQ(EffectRow(13), (std::vector<int>{1, 5, 128}));
  const std::vector<int> echo = EffectRow(17);
  // Entries 4 and 5 are the two delay lengths that the loop below also requires to be above 0.
  // Here one is twice the other.
  EXPECT_EQ(echo[4], 32);
  EXPECT_EQ(echo[5], 64);
  EXPECT_EQ(echo[2], 192);
  EXPECT_EQ(echo[3], 192);
  EXPECT_EQ(echo[8], 16);
  EXPECT_EQ(echo[9], 16);
  EXPECT_EQ(EffectRow(5), (std::vector<int>{97, 3, 37}));
  const std::vector<int> presence = EffectRow(15);
  EXPECT_EQ(std::vector<int>(presence.begin(), presence.begin() + 4), (std::vector<int>{1, 138, 128, 254}));
  EXPECT_EQ(presence[5], 65);
  EXPECT_EQ(presence[7], 208);
  const std::vector<int> darker = EffectRow(7);
  EXPECT_EQ(std::vector<int>(darker.begin(), darker.begin() + 3), (std::vector<int>{128, 128, 42}));
  // No delay may have a length of 0: its position would wrap by zero.
  for (int machine : {2, 8, 17}) {
    EXPECT_GT(EffectRow(machine)[4], 0) << "delay " << machine;
    EXPECT_GT(EffectRow(machine)[5], 0) << "delay " << machine;
  }
}

TEST_F(EmbeddedSong, GranularHeadersNameWavesOfTheProgramBank) {
  platform::os::UnsetEnvironment("VELL_BANK");  // the bank built into the program
  const synth::bank::DlsIndex index = synth::bank::ReadDlsIndex(data::OpenProgramBank());
  ASSERT_TRUE(index.error.empty()) << index.error;
  for (int machine : {1, 6, 14}) {
    SCOPED_TRACE("granular " + std::to_string(machine));
    const synth::GranularHeader& header = Block(machine).granular;
    const synth::bank::DlsWave* wave = nullptr;
    // The header stores no wave number, so the wave is found by where its data starts. The pointer
    // refers into index.waves and is valid only while index lives.
    for (const synth::bank::DlsWave& w : index.waves)
      if (w.dataOffset == header.bankOffset) wave = &w;
    ASSERT_NE(wave, nullptr) << "no bank wave's data starts at offset " << header.bankOffset;
    EXPECT_EQ(int(header.rootKey), int(wave->rootKey)) << wave->name;
    ASSERT_TRUE(wave->looped) << wave->name;
    EXPECT_EQ(header.loopStart, wave->loopStart) << wave->name;
    EXPECT_EQ(header.loopEnd, wave->loopEnd) << wave->name;
    // Only the low two bits are compared: flags of 5 would pass, flags of 2 or 3 would not.
    EXPECT_EQ(header.flags & 3, 1) << "forward loop";
  }
}

}  // namespace
}  // namespace song_test

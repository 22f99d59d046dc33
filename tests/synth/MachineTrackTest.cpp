#include <gtest/gtest.h>

#include <array>

#include "synth/klyMachine.h"
#include "tests/synth/SongFixtures.h"

namespace synth_test {
namespace {

TEST(ParameterTrack, StoresColumnMajorCellsRowMajor) {
  const uint8_t columnMajor[] = {10, 11, 12, 20, 21, 22};  // 3 rows, 2 parameters
  synth::ParameterTrack track(columnMajor, 3, 2);
  ASSERT_EQ(track.Rows(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(track.Row(i)[0], 10 + i);
    EXPECT_EQ(track.Row(i)[1], 20 + i);
  }
}

// Rows of a clipper (two fixed parameters); each case applies all rows and
// one more, and checks what AdvanceRow left and reported on each.
TEST(ParameterTrack, AdvanceRowKeepsValuesOnKeepCellsAndAfterTheLastRow) {
  struct Case {
    const char* rows;
    std::vector<std::array<uint8_t, 2>> paramsAfterEach;
    std::vector<uint64_t> writtenMasks;
  };
  const Case cases[] = {
      {"", {{0, 0}, {0, 0}}, {0, 0}},  // no rows: nothing ever changes
      {"5 6\n - -\n - 9\n", {{5, 6}, {5, 6}, {5, 9}, {5, 9}}, {3, 0, 2, 0}},
      {"254 0\n", {{254, 0}, {254, 0}, {254, 0}}, {3, 0, 0}},
  };
  for (const Case& c : cases) {
    ProbeSong song(std::string("tempo 126\nrows-per-beat 4\nmachine 0 master\nend\nmachine 1 clipper\n") + c.rows +
                   "end\n");
    ProbeMachine& m = Probe(song.synth, 1);
    for (size_t k = 0; k < c.paramsAfterEach.size(); ++k) {
      song.synth.RowTick();
      EXPECT_EQ(m.Param(0), c.paramsAfterEach[k][0]) << c.rows << " tick " << k;
      EXPECT_EQ(m.Param(1), c.paramsAfterEach[k][1]) << c.rows << " tick " << k;
      EXPECT_EQ(m.lastWritten, c.writtenMasks[k]) << c.rows << " tick " << k;
    }
    EXPECT_EQ(m.RowCursor(), m.RowCount());
  }
}

}  // namespace
}  // namespace synth_test

/*
 * Checks the streak, tile and rock layouts by replaying the random draws behind them. A test seeds
 * the thread's generator, runs a layout, seeds again with the same number and draws the values
 * itself, so the count and the order of draws are part of what is fixed. Rocks are written over
 * the first records of a finished tile layout and build on its turns, so the tiles must be laid
 * out first.
 */
#include "scene/SceneLayout.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/Random.h"

namespace scene {
namespace {

constexpr float kQuarter = 1.5707964f;

// Which multiple of a quarter turn `a` is; -1 when it is none.
int QuarterTurns(float a) {
  // Rounds to the nearest quarter and accepts it within 1e-5: 4.712389 gives 3, while 1.0 rounds
  // to 1, is 0.57 off and gives -1. A negative quarter turn also gives -1.
  const float k = std::round(a / kQuarter);
  return std::fabs(a - k * kQuarter) < 1e-5f ? static_cast<int>(k) : -1;
}

TEST(SceneLayout, StreaksAreRampsInsideTheirRowsFromSixtyFourDraws) {
  platform::Srand(1);
  for (int i = 0; i < 64; ++i) platform::Rand();
  // The 65th draw: 32 streaks take two draws each, so the generator must stand here after
  // MakeStreakTexels.
  const int next = platform::Rand();
  platform::Srand(1);
  const std::vector<float> texels = MakeStreakTexels(platform::ThreadRandom());
  EXPECT_EQ(platform::Rand(), next);
  ASSERT_EQ(texels.size(), 512u * 512u);

  // Replaying the draws: every streak's own last texel survives unless a later
  // streak starting to its right in the same row covers it.
  platform::Srand(1);
  int ramps = 0;
  for (int s = 0; s < 32; ++s) {
    // The column is drawn before the row. It is at most 383, so a streak's last texel is at most
    // in column 510 and column 511 stays empty.
    const int c = platform::Rand() % 384;
    const int r = platform::Rand() % 512;
    EXPECT_LE(c + 127, 510);
    ramps += texels[r * 512 + c + 127] > 0.0f ? 1 : 0;
  }
  EXPECT_GT(ramps, 0);
  for (int r = 0; r < 512; ++r) {
    EXPECT_EQ(texels[r * 512 + 511], 0.0f) << r;
    for (int c = 0; c < 512; ++c) {
      const float v = texels[r * 512 + c];
      // Ramp values are whole multiples of 1/128, which a float holds exactly, so the product can
      // be compared with its floor.
      const float steps = v * 128.0f;
      ASSERT_TRUE(v >= 0.0f && v <= 127.0f / 128.0f && steps == std::floor(steps)) << r << "," << c;
    }
  }
}

TEST(SceneLayout, TilesCoverTheFloorWithQuarterTurns) {
  std::vector<InstanceRecord> scratch(kTileCount);
  platform::Srand(3);
  LayOutTiles(scratch.data(), platform::ThreadRandom());
  struct Corner {
    // Records run along x first, 100 to a row and 13 units apart: record 99 is at -650 + 99 * 13 =
    // 637, and record 100 starts the next row at z = -637.
    size_t record;
    float x, z;
  } corners[] = {{0, -650, -650}, {99, 637, -650}, {9999, 637, 637}, {100, -650, -637}};
  for (const Corner& c : corners) {
    EXPECT_EQ(scratch[c.record].position[0], c.x) << c.record;
    EXPECT_EQ(scratch[c.record].position[1], 0.0f) << c.record;
    EXPECT_EQ(scratch[c.record].position[2], c.z) << c.record;
  }
  int seen[4] = {};
  platform::Srand(3);
  for (const InstanceRecord& r : scratch) {
    EXPECT_EQ(r.rotation[0], 0.0f);
    EXPECT_EQ(r.rotation[2], 0.0f);
    const int q = QuarterTurns(r.rotation[1]);
    ASSERT_EQ(q, platform::Rand() & 3);  // one draw per tile, in record order
    ++seen[q];
  }
  for (int q : seen) EXPECT_GT(q, 2000);
}

TEST(SceneLayout, RocksRingTheSphereAndAddTheirTurnsToTheTiles) {
  std::vector<InstanceRecord> scratch(kTileCount);
  platform::Srand(4);
  LayOutTiles(scratch.data(), platform::ThreadRandom());
  // Copied because LayOutRocks adds to the y turns in place, and the tile's share must be
  // subtracted later.
  const std::vector<InstanceRecord> tiles = scratch;
  platform::Srand(11);
  // Five draws for each of the 625 rocks.
  for (int i = 0; i < 3125; ++i) platform::Rand();
  const int next = platform::Rand();
  platform::Srand(11);
  LayOutRocks(scratch.data(), platform::ThreadRandom());
  EXPECT_EQ(platform::Rand(), next);

  bool yBeyondHalfTurnPlusQuarter = false;
  for (uint32_t k = 0; k < kRockCount; ++k) {
    const InstanceRecord& r = scratch[k];
    SCOPED_TRACE(k);
    const float radius = std::hypot(r.position[0], r.position[2] - 200.0f);
    EXPECT_GE(radius, 128.0f - 1e-3f);
    EXPECT_LE(radius, 303.0f + 1e-3f);
    EXPECT_GE(r.position[1], 0.0f);
    EXPECT_LE(r.position[1], 100.0f);
    // 25 rocks per pass, one per angle step of 2 pi / 25.
    const float angle = std::atan2(r.position[0], r.position[2] - 200.0f);
    const float expected = 2.0f * 3.1415927f * static_cast<float>(k % 25) / 25.0f;
    // atan2 gives -pi to pi while expected runs up to almost 2 pi, so the difference is folded.
    // For k = 24 they are about -0.25 and 6.03, the same direction.
    EXPECT_NEAR(std::remainder(angle - expected, 2.0f * 3.1415927f), 0.0f, 1e-4f);
    const int qx = QuarterTurns(r.rotation[0]), qz = QuarterTurns(r.rotation[2]);
    EXPECT_TRUE(qx >= 0 && qx <= 3);
    EXPECT_TRUE(qz >= 0 && qz <= 3);
    const int qy = QuarterTurns(r.rotation[1]);
    EXPECT_GE(qy - QuarterTurns(tiles[k].rotation[1]), 0);
    EXPECT_LE(qy - QuarterTurns(tiles[k].rotation[1]), 3);
    EXPECT_LE(qy, 6);
    yBeyondHalfTurnPlusQuarter |= qy > 3;
  }
  // At least one sum must exceed 3 quarters, which shows that the turns are added without
  // wrapping.
  EXPECT_TRUE(yBeyondHalfTurnPlusQuarter);

  // Each rock's five draws, in record order: radius, height, then the turns
  // about x, y and z.
  platform::Srand(11);
  for (uint32_t k = 0; k < kRockCount; ++k) {
    const InstanceRecord& r = scratch[k];
    SCOPED_TRACE(k);
    const float radius = static_cast<float>(platform::Rand()) / 32767.0f * 175.0f + 128.0f;
    EXPECT_NEAR(std::hypot(r.position[0], r.position[2] - 200.0f), radius, 1e-3f);
    EXPECT_EQ(r.position[1], static_cast<float>(platform::Rand()) / 32767.0f * 100.0f);
    // Each of these checks takes one draw, so they must stay in this order.
    EXPECT_EQ(QuarterTurns(r.rotation[0]), platform::Rand() & 3);
    EXPECT_EQ(QuarterTurns(r.rotation[1]) - QuarterTurns(tiles[k].rotation[1]), platform::Rand() & 3);
    EXPECT_EQ(QuarterTurns(r.rotation[2]), platform::Rand() & 3);
  }
  // Records past the rocks keep the tile layout.
  EXPECT_EQ(scratch[kRockCount].position[0], tiles[kRockCount].position[0]);
}

}  // namespace
}  // namespace scene

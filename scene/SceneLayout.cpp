/*
 * Fills plain memory with the generated scene content, which the caller then uploads. The three
 * functions share no state but the generator, and LayOutRocks also reads the rotations already in
 * its scratch, so that must be initialised.
 */
#include "scene/SceneLayout.h"

#include <cmath>

namespace scene {
namespace {
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kPiFloat = 3.1415927f;
}  // namespace

std::vector<float> MakeStreakTexels(platform::Random& random) {
  std::vector<float> texels(static_cast<size_t>(kStreakSize) * kStreakSize, 0.0f);
  // Start columns 0..383: the last texel written is at most column 510.
  const int startColumns = static_cast<int>(kStreakSize - kStreakLength);
  // Streaks may share a row and overlap; the later one then overwrites the earlier texels instead
  // of adding to them.
  for (uint32_t s = 0; s < kStreakCount; ++s) {
    const int column = random.Next() % startColumns;
    const int row = random.Next() % static_cast<int>(kStreakSize);
    float* line = &texels[static_cast<size_t>(row) * kStreakSize + column];
    for (uint32_t i = 0; i < kStreakLength; ++i) line[i] = static_cast<float>(i) * 0.0078125f;
  }
  return texels;
}

void LayOutTiles(InstanceRecord* scratch, platform::Random& random) {
  for (uint32_t d = 0; d < kTileRows; ++d)
    for (uint32_t i = 0; i < kTileRows; ++i) {
      InstanceRecord& r = scratch[d * kTileRows + i];
      // Index 50 lies at 0, so the positions run from -650 at index 0 to 637 at index 99.
      r.position[0] = (static_cast<float>(i) - 50.0f) * kTileSpacing;
      r.position[1] = 0.0f;
      r.position[2] = (static_cast<float>(d) - 50.0f) * kTileSpacing;
      r.rotation[0] = 0.0f;
      r.rotation[1] = static_cast<float>(random.Next() & 3) * kQuarterTurn;
      r.rotation[2] = 0.0f;
    }
}

void LayOutRocks(InstanceRecord* scratch, platform::Random& random) {
  for (uint32_t pass = 0; pass < kRockPasses; ++pass)
    for (uint32_t i = 0; i < kRocksPerPass; ++i) {
      InstanceRecord& r = scratch[pass * kRocksPerPass + i];
      const float radius = static_cast<float>(random.Next()) / 32767.0f * 175.0f + 128.0f;
      // The 25 rocks of a pass are 14.4 degrees apart: i = 5 gives 2 * (5 / 25 * pi), or 72
      // degrees. Only radius, height and turns differ between passes.
      const double angle = 2.0f * (static_cast<float>(i) / 25.0f * kPiFloat);
      r.position[0] = static_cast<float>(std::sin(angle)) * radius;
      r.position[1] = static_cast<float>(random.Next()) / 32767.0f * 100.0f;
      r.position[2] = static_cast<float>(std::cos(angle)) * radius + 200.0f;
      r.rotation[0] += static_cast<float>(random.Next() & 3) * kQuarterTurn;
      // A tile turn of 2 plus a rock turn of 3 makes 5 quarter turns, the same orientation as 1.
      r.rotation[1] += static_cast<float>(random.Next() & 3) * kQuarterTurn;
      r.rotation[2] += static_cast<float>(random.Next() & 3) * kQuarterTurn;
    }
}

}  // namespace scene

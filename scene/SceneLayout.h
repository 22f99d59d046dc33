// The content the scene set-up generates itself: the streak texture the floor
// tiles sample and the instance layouts of the floor and the rocks. Pure:
// each draws from the generator it is given in a fixed order, so the same
// sequence gives the same scene.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Random.h"

namespace scene {

// One instance: position x, y, z, then rotation about x, y, z in radians. The
// same 24-byte record the instance buffers take.
struct InstanceRecord {
  float position[3] = {0.0f, 0.0f, 0.0f};
  float rotation[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(InstanceRecord) == 24);

constexpr uint32_t kStreakSize = 512;
constexpr uint32_t kStreakCount = 32;
constexpr uint32_t kStreakLength = 128;
constexpr uint32_t kTileRows = 100;
constexpr uint32_t kTileCount = kTileRows * kTileRows;
constexpr float kTileSpacing = 13.0f;
constexpr uint32_t kRockPasses = 25;
constexpr uint32_t kRocksPerPass = 25;
constexpr uint32_t kRockCount = kRockPasses * kRocksPerPass;

// 512 x 512 floats, row r at r * 512: 32 ramps 0 .. 127/128 along a row, each
// at a random row and a column that keeps it inside the row. 64 draws.
std::vector<float> MakeStreakTexels(platform::Random& random);

// The 100 x 100 floor, 13 units apart, each tile a random quarter turn about
// Y. Writes records 0..9999; one draw per tile.
void LayOutTiles(InstanceRecord* scratch, platform::Random& random);

// 625 rocks in an annulus of radius 128 to 303 around (0, y, 200), 0 to 100
// high. Writes records 0..624 and adds the rotations to what the tile layout
// left there, so a rock's turn about Y is the sum of two quarter turns. Five
// draws per rock: radius, height, then the three turns.
void LayOutRocks(InstanceRecord* scratch, platform::Random& random);

}  // namespace scene

// The 15 x 15 x 15 occupancy grid the voxel meshes are carved from. Cell
// (x, y, z) is the unit cube centred on (x - 7, y - 7, z - 7); the fills keep
// occupied cells within 1..13 on every axis so the surface builder never needs
// a face on the grid's outer boundary.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Random.h"

namespace geometry {

class VoxelGrid {
 public:
  static constexpr int kSize = 15;
  static constexpr int kCells = kSize * kSize * kSize;

  void Clear();
  void Occupy(int x, int y, int z);
  // Cells outside the grid read as empty.
  bool IsOccupied(int x, int y, int z) const;
  uint32_t OccupiedCount() const;

  // The raw bytes, cell (x, y, z) at x * 225 + y * 15 + z; 0 is empty.
  const uint8_t* Cells() const { return cells_; }

 private:
  static bool Inside(int x, int y, int z);
  uint8_t cells_[kCells] = {};
};

// A 13 x 13 slab at y = 7 with up to 14 random bumps on top (y = 8), drawn
// from `random`.
void FillSlab(VoxelGrid& grid, platform::Random& random);
// A clump from three random walks out of the centre cell. Returns the step
// count each walk drew (3..17): the first walk occupies that many cells, the
// later ones one fewer each, since they start on the occupied centre.
std::array<int, 3> FillWalk(VoxelGrid& grid, platform::Random& random);

}  // namespace geometry

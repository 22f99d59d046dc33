#include "geometry/VoxelGrid.h"

#include <cstring>

namespace geometry {

void VoxelGrid::Clear() { std::memset(cells_, 0, sizeof(cells_)); }

bool VoxelGrid::Inside(int x, int y, int z) {
  return x >= 0 && x < kSize && y >= 0 && y < kSize && z >= 0 && z < kSize;
}

void VoxelGrid::Occupy(int x, int y, int z) {
  if (Inside(x, y, z)) cells_[x * 225 + y * 15 + z] = 1;
}

bool VoxelGrid::IsOccupied(int x, int y, int z) const { return Inside(x, y, z) && cells_[x * 225 + y * 15 + z] != 0; }

uint32_t VoxelGrid::OccupiedCount() const {
  uint32_t count = 0;
  for (uint8_t cell : cells_) count += cell != 0 ? 1u : 0u;
  return count;
}

void FillSlab(VoxelGrid& grid, platform::Random& random) {
  for (int x = 1; x <= 13; ++x)
    for (int z = 1; z <= 13; ++z) grid.Occupy(x, 7, z);
  const int bumps = random.Next() % 15;
  for (int b = 0; b < bumps; ++b) {
    const int x = random.Next() % 13 + 1;
    const int z = random.Next() % 13 + 1;
    grid.Occupy(x, 8, z);
  }
}

namespace {

struct Cell {
  int x, y, z;
};

// One draw of the walk: a move that would leave 1..13 does nothing.
void Step(Cell& p, int direction) {
  switch (direction) {
    case 0:
      if (p.x > 1) --p.x;
      break;
    case 1:
      if (p.x < 13) ++p.x;
      break;
    case 2:
      if (p.y > 1) --p.y;
      break;
    case 3:
      if (p.y < 13) ++p.y;
      break;
    case 4:
      if (p.z > 1) --p.z;
      break;
    case 5:
      if (p.z < 13) ++p.z;
      break;
  }
}

}  // namespace

std::array<int, 3> FillWalk(VoxelGrid& grid, platform::Random& random) {
  std::array<int, 3> drawnSteps{};
  for (int& steps : drawnSteps) {
    Cell p{7, 7, 7};
    steps = random.Next() % 15 + 3;
    for (int s = 0; s < steps; ++s) {
      grid.Occupy(p.x, p.y, p.z);
      // Moves over occupied cells are kept: the walk wanders on from there
      // until it stands on an empty cell. At most 51 of the 2197 inner cells
      // are ever occupied, so an empty one is always within reach.
      do {
        Step(p, random.Next() % 6);
      } while (grid.IsOccupied(p.x, p.y, p.z));
    }
  }
  return drawnSteps;
}

}  // namespace geometry

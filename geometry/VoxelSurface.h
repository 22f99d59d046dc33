// Turns an occupancy grid into a closed, blocky, non-indexed triangle list:
// every face between an occupied and an empty cell becomes two triangles.
// Each corner's normal points from the corner towards the empty cells of the
// 2 x 2 x 2 block sharing it, so a corner shades the same on every face that
// uses it and the blocks light softly across their edges.
#pragma once

#include <vector>

#include "geometry/Matrix.h"
#include "geometry/VoxelGrid.h"

namespace geometry {

// 24 bytes: matches the position-normal vertex layout.
struct VoxelVertex {
  Vector3 position;
  Vector3 normal;
};
static_assert(sizeof(VoxelVertex) == 24);

// The surface of `grid`; room for 36 vertices per occupied cell is reserved up
// front, which the emitted count never exceeds.
std::vector<VoxelVertex> BuildVoxelSurface(const VoxelGrid& grid);

// The vertex for corner (dx, dy, dz) (each -1 or +1) of cell (x, y, z). A
// corner whose empty-cell vectors cancel (empty cells only in opposite pairs
// through it) has no preferred direction and gets the zero normal.
VoxelVertex CornerVertex(const VoxelGrid& grid, int x, int y, int z, int dx, int dy, int dz);

}  // namespace geometry

/*
 * Builds the triangle list of a voxel surface by comparing each cell with its predecessor along x,
 * y and z. Where exactly one of the two is occupied, EmitFace walks a corner table and
 * CornerVertex computes position and normal for each of the six vertices. The grid is only read.
 */
#include "geometry/VoxelSurface.h"

#include <cstddef>

namespace geometry {
namespace {

// The values index kFaceCorners, so the order here must match the table's rows.
enum Face { kMinusX, kPlusX, kMinusY, kPlusY, kMinusZ, kPlusZ };

struct Offset {
  signed char dx, dy, dz;
};

// Two triangles per face, clockwise seen from the empty side in the
// left-handed frame (x right, y up, z away).
constexpr Offset kFaceCorners[6][6] = {
    {{-1, -1, -1}, {-1, -1, +1}, {-1, +1, -1}, {-1, +1, -1}, {-1, -1, +1}, {-1, +1, +1}},
    {{+1, -1, -1}, {+1, +1, -1}, {+1, -1, +1}, {+1, +1, -1}, {+1, +1, +1}, {+1, -1, +1}},
    {{-1, -1, -1}, {+1, -1, -1}, {-1, -1, +1}, {+1, -1, -1}, {+1, -1, +1}, {-1, -1, +1}},
    {{-1, +1, -1}, {-1, +1, +1}, {+1, +1, -1}, {+1, +1, -1}, {-1, +1, +1}, {+1, +1, +1}},
    {{-1, -1, -1}, {-1, +1, -1}, {+1, -1, -1}, {+1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}},
    {{-1, -1, +1}, {+1, -1, +1}, {-1, +1, +1}, {+1, -1, +1}, {+1, +1, +1}, {-1, +1, +1}},
};

void EmitFace(const VoxelGrid& grid, int x, int y, int z, Face face, std::vector<VoxelVertex>& out) {
  for (const Offset& o : kFaceCorners[face]) out.push_back(CornerVertex(grid, x, y, z, o.dx, o.dy, o.dz));
}

}  // namespace

VoxelVertex CornerVertex(const VoxelGrid& grid, int x, int y, int z, int dx, int dy, int dz) {
  const float hx = dx * 0.5f, hy = dy * 0.5f, hz = dz * 0.5f;
  VoxelVertex v;
  // Subtracting 7 centres the grid: corner (+1, +1, +1) of cell (7, 7, 7) lands on (0.5, 0.5,
  // 0.5).
  v.position = {x + hx - 7.0f, y + hy - 7.0f, z + hz - 7.0f};
  Vector3 sum;
  // The eight cells sharing the corner, x fastest; the order only matters for
  // the rounding of the sum, which is exact here (every term is +-0.5).
  for (int k = 0; k < 8; ++k) {
    const int ox = k & 1, oy = (k >> 1) & 1, oz = (k >> 2) & 1;
    // Only empty cells pull on the normal. For a lone cell seven of the eight vectors remain, and
    // they add up to (hx, hy, hz), straight outwards.
    if (grid.IsOccupied(x + ox * dx, y + oy * dy, z + oz * dz)) continue;
    sum.x += ox ? hx : -hx;
    sum.y += oy ? hy : -hy;
    sum.z += oz ? hz : -hz;
  }
  v.normal = Normalize(sum);
  return v;
}

std::vector<VoxelVertex> BuildVoxelSurface(const VoxelGrid& grid) {
  std::vector<VoxelVertex> vertices;
  vertices.reserve(static_cast<size_t>(grid.OccupiedCount()) * 36);
  // Starting at 1 keeps the predecessor inside the grid, and running to 14 closes the plus faces
  // of cells at 13. A lone cell at x = 7 gets its minus face at x = 7 and its plus face at x = 8.
  // Occupied cells at index 0 or 14 would leave the surface open.
  for (int x = 1; x < VoxelGrid::kSize; ++x)
    for (int y = 1; y < VoxelGrid::kSize; ++y)
      for (int z = 1; z < VoxelGrid::kSize; ++z) {
        const bool c = grid.IsOccupied(x, y, z);
        const bool nx = grid.IsOccupied(x - 1, y, z);
        if (!nx && c)
          EmitFace(grid, x, y, z, kMinusX, vertices);
        else if (nx && !c)
          EmitFace(grid, x - 1, y, z, kPlusX, vertices);
        const bool ny = grid.IsOccupied(x, y - 1, z);
        if (!ny && c)
          EmitFace(grid, x, y, z, kMinusY, vertices);
        else if (ny && !c)
          EmitFace(grid, x, y - 1, z, kPlusY, vertices);
        const bool nz = grid.IsOccupied(x, y, z - 1);
        if (!nz && c)
          EmitFace(grid, x, y, z, kMinusZ, vertices);
        else if (nz && !c)
          EmitFace(grid, x, y, z - 1, kPlusZ, vertices);
      }
  return vertices;
}

}  // namespace geometry

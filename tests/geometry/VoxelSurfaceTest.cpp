/*
 * Checks voxel grids and the triangle surfaces built from them, from hand-placed cells up to the
 * seeded random fills. The grid has 15 cells a side and its middle cell 7 is centred on the
 * origin, so cell i spans i - 7.5 to i - 6.5 on an axis. Surfaces come back as plain triangle
 * lists, three vertices to a triangle and six to an exposed face. The fill tests depend on the
 * order of random draws, so they reseed the generator before a fill.
 */
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/VoxelGrid.h"
#include "geometry/VoxelSurface.h"
#include "platform/Random.h"

namespace geometry {
namespace {

// One full layer of 13 x 13 = 169 cells at y = 7, with an empty border one cell wide around it.
VoxelGrid SlabWithoutBumps() {
  VoxelGrid g;
  for (int x = 1; x <= 13; ++x)
    for (int z = 1; z <= 13; ++z) g.Occupy(x, 7, z);
  return g;
}

// Comparing floats exactly works because corners lie on half units, which floats hold without
// error. The pointer goes into the caller's vector and is null when no vertex lies there; with
// several at the same place the first is returned.
const VoxelVertex* FindCorner(const std::vector<VoxelVertex>& vs, float x, float y, float z) {
  for (const VoxelVertex& v : vs)
    if (v.position.x == x && v.position.y == y && v.position.z == z) return &v;
  return nullptr;
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Turns a position back into a cell index: 0.75 + 7 = 7.75 rounds to cell 8, the neighbour beyond
// the face at 0.5.
bool OccupiedAt(const VoxelGrid& g, const Vector3& p) {
  return g.IsOccupied(static_cast<int>(std::lround(p.x + 7)), static_cast<int>(std::lround(p.y + 7)),
                      static_cast<int>(std::lround(p.z + 7)));
}

// Every triangle turns its winding normal towards an empty cell and its back to
// an occupied one, and every directed edge is matched by its reverse, so the
// surface is closed and consistently wound.
void ExpectClosedAndFacingOut(const VoxelGrid& g, const std::vector<VoxelVertex>& vs) {
  ASSERT_EQ(vs.size() % 3, 0u);
  std::map<std::tuple<float, float, float, float, float, float>, int> edges;
  for (size_t t = 0; t < vs.size(); t += 3) {
    const Vector3 a = vs[t].position, b = vs[t + 1].position, c = vs[t + 2].position;
    const Vector3 n = Normalize(Cross(Sub(b, a), Sub(c, a)));
    // The centroid is a sixth of a unit off the middle of its square face, so a quarter step along
    // the normal lands well inside the cell in front or behind and the rounding in OccupiedAt
    // cannot slip into another one.
    const Vector3 centre{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    EXPECT_FALSE(OccupiedAt(g, {centre.x + n.x * 0.25f, centre.y + n.y * 0.25f, centre.z + n.z * 0.25f})) << t;
    EXPECT_TRUE(OccupiedAt(g, {centre.x - n.x * 0.25f, centre.y - n.y * 0.25f, centre.z - n.z * 0.25f})) << t;
    const Vector3 tri[3] = {a, b, c};
    for (int e = 0; e < 3; ++e) {
      const Vector3 p = tri[e], q = tri[(e + 1) % 3];
      // Shared corners have identical coordinates, so the six floats can serve as an exact key for
      // the directed edge.
      edges[{p.x, p.y, p.z, q.x, q.y, q.z}] += 1;
    }
  }
  for (const auto& [edge, count] : edges) {
    const auto [px, py, pz, qx, qy, qz] = edge;
    auto reverse = edges.find({qx, qy, qz, px, py, pz});
    ASSERT_NE(reverse, edges.end());
    // The counts are compared with each other, not with 1: where two cells touch only along an
    // edge, four faces meet and the edge is used twice in each direction.
    EXPECT_EQ(reverse->second, count);
  }
}

TEST(VoxelSurface, SingleCellIsACubeWithDiagonalCornerNormals) {
  VoxelGrid g;
  g.Occupy(7, 7, 7);
  const std::vector<VoxelVertex> vs = BuildVoxelSurface(g);
  // 6 faces x 2 triangles x 3 corners.
  ASSERT_EQ(vs.size(), 36u);
  const float d = 1.0f / std::sqrt(3.0f);
  for (const VoxelVertex& v : vs) {
    for (float c : {v.position.x, v.position.y, v.position.z}) EXPECT_TRUE(c == -0.5f || c == 0.5f) << c;
    EXPECT_NEAR(v.normal.x, v.position.x > 0 ? d : -d, 1e-6f);
    EXPECT_NEAR(v.normal.y, v.position.y > 0 ? d : -d, 1e-6f);
    EXPECT_NEAR(v.normal.z, v.position.z > 0 ? d : -d, 1e-6f);
  }
  ExpectClosedAndFacingOut(g, vs);
}

TEST(VoxelSurface, BareSlabSpansOneTileWithFlatAndTiltedNormals) {
  const VoxelGrid g = SlabWithoutBumps();
  const std::vector<VoxelVertex> vs = BuildVoxelSurface(g);
  // 390 faces at 6 vertices each make 2340; the sides are 4 x 13 = 52.
  ASSERT_EQ(vs.size(), 2340u);  // 169 top + 169 bottom + 52 side faces
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const VoxelVertex& v : vs) {
    const float p[3] = {v.position.x, v.position.y, v.position.z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  EXPECT_EQ(lo[0], -6.5f);
  EXPECT_EQ(hi[0], 6.5f);
  EXPECT_EQ(lo[1], -0.5f);
  EXPECT_EQ(hi[1], 0.5f);
  EXPECT_EQ(lo[2], -6.5f);
  EXPECT_EQ(hi[2], 6.5f);

  // Around this corner the four cells above are empty and the four below occupied, so the normal
  // points straight up.
  const VoxelVertex* inside = FindCorner(vs, 0.5f, 0.5f, -1.5f);
  ASSERT_NE(inside, nullptr);
  EXPECT_NEAR(inside->normal.x, 0.0f, 1e-6f);
  EXPECT_NEAR(inside->normal.y, 1.0f, 1e-6f);
  EXPECT_NEAR(inside->normal.z, 0.0f, 1e-6f);

  // On the rim two of the eight surrounding cells are occupied, both towards -x and -y and on
  // either side in z. The normal leans away from them, equally along x and y, and z cancels.
  const VoxelVertex* edge = FindCorner(vs, 6.5f, 0.5f, 0.5f);
  ASSERT_NE(edge, nullptr);
  const float h = 1.0f / std::sqrt(2.0f);
  EXPECT_NEAR(edge->normal.x, h, 1e-6f);
  EXPECT_NEAR(edge->normal.y, h, 1e-6f);
  EXPECT_NEAR(edge->normal.z, 0.0f, 1e-6f);
  ExpectClosedAndFacingOut(g, vs);
}

TEST(VoxelSurface, CornerWhoseEmptyCellsCancelGetsTheZeroNormal) {
  // Occupied and empty cells alternate around the corner shared by cells
  // 7 and 8 on every axis: the four empty ones come in opposite pairs.
  VoxelGrid g;
  g.Occupy(7, 7, 7);
  g.Occupy(8, 8, 7);
  g.Occupy(8, 7, 8);
  g.Occupy(7, 8, 8);
  // The signs pick the corner of cell 7, 7, 7 towards + on each axis. Seen from there the empty
  // cells lie at (+,+,+), (-,-,+), (-,+,-) and (+,-,-), and each axis adds up to zero. The normal
  // must then be exactly zero, not NaN from a division by a zero length.
  const VoxelVertex v = CornerVertex(g, 7, 7, 7, +1, +1, +1);
  EXPECT_EQ(v.position.x, 0.5f);
  EXPECT_EQ(v.normal.x, 0.0f);
  EXPECT_EQ(v.normal.y, 0.0f);
  EXPECT_EQ(v.normal.z, 0.0f);
  ExpectClosedAndFacingOut(g, BuildVoxelSurface(g));
}

TEST(VoxelSurface, EmptyGridGivesNoVertices) { EXPECT_TRUE(BuildVoxelSurface(VoxelGrid{}).empty()); }

TEST(VoxelFill, SlabKeepsItsBumpsOnTopAndInside) {
  for (uint32_t seed : {1u, 2u, 7u, 12345u}) {
    platform::Srand(seed);
    VoxelGrid g;
    FillSlab(g, platform::ThreadRandom());
    uint32_t slab = 0, bumps = 0;
    for (int x = 0; x < 15; ++x)
      for (int y = 0; y < 15; ++y)
        for (int z = 0; z < 15; ++z) {
          if (!g.IsOccupied(x, y, z)) continue;
          ASSERT_TRUE(x >= 1 && x <= 13 && z >= 1 && z <= 13);
          ASSERT_TRUE(y == 7 || y == 8) << y;
          (y == 7 ? slab : bumps) += 1;
        }
    EXPECT_EQ(slab, 169u);
    // The count is drawn as a remainder of 15, so it is 14 at most, and bumps that fall on the
    // same column merge into one cell.
    EXPECT_LE(bumps, 14u);
    // The surface is sized from the distinct cells, repeated bumps included.
    EXPECT_LE(BuildVoxelSurface(g).size(), g.OccupiedCount() * 36u);
  }
}

TEST(VoxelFill, SlabDrawsBumpCountThenColumnAndRowPerBump) {
  platform::Srand(1);
  // Plays the expected draws first and then reseeds, so FillSlab meets the same sequence. The set
  // drops repeated columns, just as the grid does.
  const int n = platform::Rand() % 15;
  std::set<std::pair<int, int>> expected;
  for (int b = 0; b < n; ++b) {
    // Separate statements fix x before z; as arguments of one call the two draws could come in
    // either order.
    const int x = platform::Rand() % 13 + 1;
    const int z = platform::Rand() % 13 + 1;
    expected.insert({x, z});
  }
  const int next = platform::Rand();
  platform::Srand(1);
  VoxelGrid g;
  FillSlab(g, platform::ThreadRandom());
  // The next number matches only if FillSlab used up exactly as many draws as the rehearsal above.
  EXPECT_EQ(platform::Rand(), next);
  EXPECT_EQ(g.OccupiedCount(), 169u + expected.size());
  for (const auto& [x, z] : expected) EXPECT_TRUE(g.IsOccupied(x, 8, z));
}

// Flood fill over face neighbours; cells that touch only by an edge or corner do not count as
// joined. The start cell is counted without being tested, so 7, 7, 7 has to be occupied for the
// answer to mean anything.
bool Connected(const VoxelGrid& g) {
  std::vector<std::tuple<int, int, int>> stack{{7, 7, 7}};
  std::set<std::tuple<int, int, int>> seen{{7, 7, 7}};
  while (!stack.empty()) {
    const auto [x, y, z] = stack.back();
    stack.pop_back();
    const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& o : d) {
      std::tuple<int, int, int> n{x + o[0], y + o[1], z + o[2]};
      // A cell is marked as seen when it is pushed, not when popped, so it enters the stack once.
      if (g.IsOccupied(x + o[0], y + o[1], z + o[2]) && seen.insert(n).second) stack.push_back(n);
    }
  }
  return seen.size() == g.OccupiedCount();
}

TEST(VoxelFill, WalksAddStepsCellsThenOneFewerEach) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    platform::Srand(seed);
    VoxelGrid g;
    const std::array<int, 3> steps = FillWalk(g, platform::ThreadRandom());
    for (int s : steps) {
      EXPECT_GE(s, 3);
      EXPECT_LE(s, 17);
    }
    // The first walk adds steps[0] cells and the other two one fewer each: steps of 3, 12 and 16
    // give 3 + 11 + 15 = 29.
    EXPECT_EQ(g.OccupiedCount(), static_cast<uint32_t>(steps[0] + steps[1] + steps[2] - 2)) << seed;
    EXPECT_TRUE(g.IsOccupied(7, 7, 7));
    EXPECT_TRUE(Connected(g)) << seed;
    for (int x = 0; x < 15; ++x)
      for (int y = 0; y < 15; ++y)
        for (int z = 0; z < 15; ++z)
          if (g.IsOccupied(x, y, z)) {
            // With a free border cell on each side, neighbour lookups from an occupied cell stay
            // within 0 to 14.
            ASSERT_TRUE(std::min({x, y, z}) >= 1 && std::max({x, y, z}) <= 13);
          }
    ExpectClosedAndFacingOut(g, BuildVoxelSurface(g));
  }
}

}  // namespace
}  // namespace geometry

namespace geometry {
namespace {

// Regression pins of the two meshes the scene builds, from the generator's
// sequence after reseeding: the floor tile (seed 1: 11 bumps drawn, all on
// distinct cells, two of them side by side) and the rock (seed 2).
TEST(VoxelFill, SceneMeshesFromTheirSeeds) {
  platform::Srand(1);
  VoxelGrid slab;
  FillSlab(slab, platform::ThreadRandom());
  EXPECT_EQ(slab.OccupiedCount(), 180u);
  // A bump covers one face and adds five, so 11 of them add 44 faces, less the 2 hidden between
  // the neighbouring pair: 390 + 42 = 432 faces, or 2592 vertices.
  EXPECT_EQ(BuildVoxelSurface(slab).size(), 2592u);

  platform::Srand(2);
  VoxelGrid rock;
  const std::array<int, 3> steps = FillWalk(rock, platform::ThreadRandom());
  EXPECT_EQ(steps, (std::array<int, 3>{3, 12, 16}));
  EXPECT_EQ(rock.OccupiedCount(), 29u);
  // 110 exposed faces: 29 x 6 = 174, less 64 hidden where 32 pairs of cells touch.
  EXPECT_EQ(BuildVoxelSurface(rock).size(), 660u);
}

}  // namespace
}  // namespace geometry

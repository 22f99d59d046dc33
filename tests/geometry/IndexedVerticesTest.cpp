#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/BlockSphere.h"
#include "geometry/IndexedVertices.h"
#include "geometry/VoxelGrid.h"
#include "geometry/VoxelSurface.h"
#include "platform/Random.h"

namespace geometry {
namespace {

template <class Vertex>
void ExpectExactIndexing(const std::vector<Vertex>& original, const char* what) {
  const IndexedVertices indexed = IndexVertices(original.data(), sizeof(Vertex), uint32_t(original.size()));
  ASSERT_EQ(indexed.indices.size(), original.size()) << what;
  // Each original vertex is, byte for byte, the distinct vertex it points at.
  const std::vector<uint8_t> expanded = ExpandIndexed(indexed);
  ASSERT_EQ(expanded.size(), original.size() * sizeof(Vertex)) << what;
  EXPECT_EQ(std::memcmp(expanded.data(), original.data(), expanded.size()), 0) << what;
  // No two distinct vertices are the same bytes: nothing that could be shared is left apart.
  std::set<std::string> distinct;
  for (uint32_t k = 0; k < indexed.VertexCount(); ++k)
    distinct.emplace(reinterpret_cast<const char*>(&indexed.vertices[k * sizeof(Vertex)]), sizeof(Vertex));
  EXPECT_EQ(distinct.size(), indexed.VertexCount()) << what;
}

TEST(IndexedVertices, TheSceneMeshesReExpandToTheirArrays) {
  platform::Srand(1);
  VoxelGrid slab;
  FillSlab(slab, platform::ThreadRandom());
  const std::vector<VoxelVertex> tile = BuildVoxelSurface(slab);
  ExpectExactIndexing(tile, "tile");
  // A tile's corners are shared by about six triangle corners each.
  const IndexedVertices indexedTile = IndexVertices(tile.data(), sizeof(VoxelVertex), uint32_t(tile.size()));
  EXPECT_LT(indexedTile.VertexCount() * 4, tile.size());

  platform::Srand(2);
  VoxelGrid rock;
  FillWalk(rock, platform::ThreadRandom());
  ExpectExactIndexing(BuildVoxelSurface(rock), "rock");

  for (SpherePrecision precision : {SpherePrecision::Double, SpherePrecision::Single}) {
    BlockSphereDesc desc;
    desc.bands = 8;
    desc.precision = precision;
    ExpectExactIndexing(BuildBlockSphere(desc, platform::ThreadRandom()), "sphere");
  }
}

TEST(IndexedVertices, OnlyBitwiseEqualVerticesAreShared) {
  // Equal as numbers is not enough: -0 and +0, and two different NaNs, stay apart.
  const float nanA = std::nanf("1"), nanB = std::nanf("2");
  const float vertices[][2] = {{0.0f, 1.0f}, {-0.0f, 1.0f}, {0.0f, 1.0f}, {nanA, 2.0f},
                               {nanB, 2.0f}, {nanA, 2.0f},  {-0.0f, 1.0f}};
  const IndexedVertices indexed = IndexVertices(vertices, sizeof(vertices[0]), 7);
  EXPECT_EQ(indexed.indices, (std::vector<uint32_t>{0, 1, 0, 2, 3, 2, 1}));
  EXPECT_EQ(indexed.VertexCount(), 4u);
}

TEST(IndexedVertices, NothingInGivesNothingOut) {
  const IndexedVertices indexed = IndexVertices(nullptr, 24, 0);
  EXPECT_EQ(indexed.VertexCount(), 0u);
  EXPECT_TRUE(indexed.indices.empty());
  EXPECT_TRUE(ExpandIndexed(indexed).empty());
}

}  // namespace
}  // namespace geometry

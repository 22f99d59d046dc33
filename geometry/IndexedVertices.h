// A non-indexed vertex array turned into distinct vertices and an index list
// that reproduces it: vertices are shared only where every byte is equal, so
// (+0 and -0, or two NaNs with different payloads, stay apart) and the
// re-expanded array is the original bit for bit. The vertex stage then sees
// exactly the inputs it saw before, only fewer times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace geometry {

struct IndexedVertices {
  uint32_t stride = 0;
  std::vector<uint8_t> vertices;  // distinct vertices in order of first use, `stride` bytes each
  std::vector<uint32_t> indices;  // one per original vertex, in the original order

  uint32_t VertexCount() const { return stride ? static_cast<uint32_t>(vertices.size() / stride) : 0; }
};

IndexedVertices IndexVertices(const void* vertices, uint32_t stride, uint32_t count);

// The original array back: vertex indices[k] for each k.
std::vector<uint8_t> ExpandIndexed(const IndexedVertices& indexed);

}  // namespace geometry

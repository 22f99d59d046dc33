/*
 * Removes duplicate vertices through a hash map keyed by their raw bytes, and rebuilds the flat
 * array from the indices.
 */
#include "geometry/IndexedVertices.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace geometry {

IndexedVertices IndexVertices(const void* vertices, uint32_t stride, uint32_t count) {
  IndexedVertices out;
  out.stride = stride;
  if (!vertices || stride == 0) return out;
  const auto* bytes = static_cast<const uint8_t*>(vertices);
  // Keys view the caller's array, which outlives the map.
  std::unordered_map<std::string_view, uint32_t> seen;
  seen.reserve(count);
  out.indices.reserve(count);
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* vertex = bytes + static_cast<size_t>(k) * stride;
    const std::string_view key(reinterpret_cast<const char*>(vertex), stride);
    // VertexCount() is read before the vertex is appended, so it is the slot the new vertex will
    // take; a repeat leaves the map alone and yields the earlier slot. Vertices A, B, A give
    // indices 0, 1, 0.
    auto [it, added] = seen.try_emplace(key, out.VertexCount());
    if (added) out.vertices.insert(out.vertices.end(), vertex, vertex + stride);
    out.indices.push_back(it->second);
  }
  return out;
}

std::vector<uint8_t> ExpandIndexed(const IndexedVertices& indexed) {
  std::vector<uint8_t> out(indexed.indices.size() * indexed.stride);
  // An empty index list skips the loop, so no element is addressed.
  for (size_t k = 0; k < indexed.indices.size(); ++k)
    std::memcpy(&out[k * indexed.stride], &indexed.vertices[static_cast<size_t>(indexed.indices[k]) * indexed.stride],
                indexed.stride);
  return out;
}

}  // namespace geometry

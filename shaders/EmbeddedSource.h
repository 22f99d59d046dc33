// Reading an embedded shader source: the HLSL text is followed directly by
// its length in bytes as a 32-bit little-endian value, and there is no
// terminating zero, so the length is the only way to know where the text ends.
#pragma once

#include <cstddef>
#include <cstdint>

template <size_t N>
constexpr int32_t StoredLength(const unsigned char (&source)[N]) {
  static_assert(N >= 4, "an embedded source carries at least its length");
  return static_cast<int32_t>(static_cast<uint32_t>(source[N - 4]) | static_cast<uint32_t>(source[N - 3]) << 8 |
                              static_cast<uint32_t>(source[N - 2]) << 16 | static_cast<uint32_t>(source[N - 1]) << 24);
}

inline const char* SourceText(const unsigned char* source) { return reinterpret_cast<const char*>(source); }

// The embedded song, compiled from the song text in data/ at build time.
#pragma once

#include <cstdint>

namespace data {

// The song bytes, followed directly by a little-endian 32-bit copy of their
// length.
extern const uint8_t SongData[];
// Number of song bytes (the length copy not included).
extern const uint32_t SongDataLength;

}  // namespace data

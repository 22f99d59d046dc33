// Whole-file reads and writes for the song tools, with messages that name
// the file and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
// The bytes of the song file at `path`, or of `fallback` when path is empty.
bool ReadSongOrFallback(const std::string& path, const uint8_t* fallback, size_t fallbackSize,
                        std::vector<uint8_t>& song, std::string& error);
bool WriteFileBytes(const std::string& path, const uint8_t* data, size_t size, std::string& error);

// C++ source defining `SongData` (the bytes followed by a little-endian
// 32-bit copy of their length) and `SongDataLength` in namespace data.
std::string EmbedSongSource(const std::vector<uint8_t>& song);

}  // namespace synth

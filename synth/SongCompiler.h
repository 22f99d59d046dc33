// Compiles song text (docs/song-format.md) into song bytes, and reads the
// result back with the song reader so only playable songs come out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "synth/SongSymbols.h"

namespace synth {

// On failure returns false and sets `error` to a message that starts with
// the line number.
bool CompileSongText(std::string_view text, std::vector<uint8_t>& song, std::string& error,
                     const SongSymbols* symbols = nullptr);

}  // namespace synth

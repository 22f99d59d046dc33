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

// The longest song text a tool reads: as long as the largest song's bytes
// (MaxSongBytes, about 797 MiB). A text spells a cell in at most four
// characters and says what repeats once (xN, use), so that is room for any
// song a quarter of the largest written out cell by cell, and more with
// repeats.
size_t MaxSongTextBytes();

}  // namespace synth

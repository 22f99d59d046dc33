// Prints song bytes as song text; compiling the text gives the same bytes
// back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "synth/SongSymbols.h"

namespace synth {

// Fails (with the reader's message naming offset and field) on a malformed
// song.
bool DumpSongText(const uint8_t* song, size_t size, std::string& text, std::string& error,
                  const SongSymbols* symbols = nullptr);

}  // namespace synth

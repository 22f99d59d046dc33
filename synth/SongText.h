// The human-writable song text: compiled into song bytes by songc, printed
// from song bytes by songdump (compiling a dump gives the same bytes back).
// docs/song-format.md describes the text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

// Hooks for values written by name instead of number, such as a bank wave
// in a granular header ("bank"). Either function may be empty.
struct SongSymbols {
  // The value of `name` for `field`, or nothing when the name is unknown.
  std::function<std::optional<uint32_t>(std::string_view field, std::string_view name)> resolve;
  // A name to print for `value` of `field`, or nothing to print the number.
  std::function<std::optional<std::string>(std::string_view field, uint32_t value)> name;
};

// Compiles song text. On failure returns false and sets `error` to a message
// that starts with the line number.
bool CompileSongText(std::string_view text, std::vector<uint8_t>& song, std::string& error,
                     const SongSymbols* symbols = nullptr);

// Prints song bytes as song text. Fails (with the reader's message naming
// offset and field) on a malformed song.
bool DumpSongText(const uint8_t* song, size_t size, std::string& text, std::string& error,
                  const SongSymbols* symbols = nullptr);

// The text's name for a machine type ("filter", "granular", ...); null for
// ids without a machine.
const char* MachineTypeTextName(uint8_t type);

// Note byte of a name such as "C-4" or "F#3" (octave 0..15); nothing when
// `text` is not a note name.
std::optional<uint8_t> ParseNoteName(std::string_view text);
// "C-4" for 0x41; empty when the byte is not a note (semitone outside 1..12).
std::string NoteName(uint8_t note);

}  // namespace synth

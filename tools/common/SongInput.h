// The song a tool works on: the file named on the command line ("-" for
// standard input), or the song built into the program when none is named.
#pragma once

#include <string>
#include <vector>

#include "data/SongData.h"
#include "platform/cli/InputFile.h"
#include "synth/SongReader.h"

namespace tools {

inline bool ReadSongInput(const std::string& input, std::vector<uint8_t>& song, std::string& error) {
  if (!input.empty()) return platform::cli::ReadInput(input, song, error, {"a song", synth::MaxSongBytes()});
  song.assign(data::SongData, data::SongData + data::SongDataLength);
  return true;
}

// The song as messages name it.
inline std::string SongInputName(const std::string& input) {
  return input.empty() ? std::string("embedded song") : platform::cli::DescribeInput(input);
}

}  // namespace tools

// Reads the sample frames of a 16-bit mono PCM .wav file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bankc {

// False with `error` set when the file is missing or not 16-bit mono PCM.
bool ReadWav(const std::string& path, std::vector<int16_t>& samples, uint32_t& sampleRate, std::string& error);

}  // namespace bankc

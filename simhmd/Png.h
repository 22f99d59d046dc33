// A small PNG writer for 8-bit RGBA images (and a reader for the files it
// writes), over zlib. Enough for the compositor's eye-image dumps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace simhmd {

// Rows top first, `width` * 4 bytes each, tightly packed. False (and the
// reason in *error) when the file cannot be written.
bool WritePng(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height, std::string* error);

// The same PNG file's bytes in `file`, for writers of their own.
bool EncodePng(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& file, std::string* error);

// Reads an 8-bit RGBA, non-interlaced PNG using filter 0 on every row, as
// WritePng makes them. False for anything else or a damaged file.
bool ReadPng(const std::string& path, std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height);

}  // namespace simhmd

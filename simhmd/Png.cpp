/*
 * Packs 8-bit RGBA pixels into a PNG, stores it on disk and reads such files back. EncodePng
 * builds the whole file in memory and WritePng puts it in place through a temporary file. ReadPng
 * checks each chunk it walks and takes only the form written here: RGBA, not interlaced, all rows
 * unfiltered. Many PNGs from other programs are therefore refused.
 */
#include "simhmd/Png.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/os/Files.h"

namespace simhmd {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores numbers with the high byte first: 13 becomes 00 00 00 0D.
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Each byte is widened to unsigned before the shift; as a plain int, a first byte of 0x80 or more
// would run into the sign bit.
uint32_t GetBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  PutBE32(out, static_cast<uint32_t>(size));
  // An offset and not a pointer, because the inserts may move the buffer.
  size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  // The checksum covers the type and the data, not the length.
  uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + size));
  PutBE32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool EncodePng(const uint8_t* rgba, uint32_t width, uint32_t height, std::vector<uint8_t>& file, std::string* error) {
  if (!rgba || width == 0 || height == 0) {
    if (error) *error = "empty image";
    return false;
  }
  size_t rowBytes = size_t{width} * 4;
  std::vector<uint8_t> raw;
  // Each row carries one filter byte ahead of its pixels: 2 x 3 pixels make 3 rows of 9 bytes, 27
  // in all.
  raw.reserve((rowBytes + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    const uint8_t* row = rgba + rowBytes * y;
    raw.insert(raw.end(), row, row + rowBytes);
  }
  // Goes into compress2 as the room available and comes back as the bytes used, so the IDAT chunk
  // takes this size and not that of the vector.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    if (error) *error = "compression failed";
    return false;
  }

  file.assign(kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  PutBE32(header, width);
  PutBE32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filter set 0, no interlace
  PutChunk(file, "IHDR", header.data(), header.size());
  PutChunk(file, "IDAT", packed.data(), packedSize);
  PutChunk(file, "IEND", nullptr, 0);
  return true;
}

bool WritePng(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height, std::string* error) {
  std::vector<uint8_t> file;
  if (!EncodePng(rgba, width, height, file, error)) return false;
  // Written under a temporary name first so a reader never sees half a file.
  std::string temporary = path + ".part";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) {
    if (error) *error = temporary + ": " + std::strerror(errno);
    return false;
  }
  bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // Closing flushes what is still buffered, so its failure counts as a failed write. It runs first
  // in the expression so that the file is closed even after a short write.
  written = (std::fclose(f) == 0) && written;
  // Over a file already there too, which a plain rename refuses on Windows.
  if (!written || !platform::os::RenameOver(temporary, path)) {
    if (error) *error = path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// Width and height are set only on success, but the pixel buffer may already have changed when a
// later row is refused.
bool ReadPng(const std::string& path, std::vector<uint8_t>* rgba, uint32_t* width, uint32_t* height) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
  size_t at = 8;
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> packed;
  bool ended = false;
  // 12 is the smallest chunk: 4 bytes each for length, type and checksum.
  while (at + 12 <= file.size() && !ended) {
    uint32_t size = GetBE32(&file[at]);
    // Subtracting from the file size cannot wrap, since the loop has just shown that 12 bytes
    // remain.
    if (size > file.size() - at - 12) return false;
    const uint8_t* type = &file[at + 4];
    const uint8_t* data = &file[at + 8];
    uLong crc = crc32(0L, type, static_cast<uInt>(4 + size));
    if (crc != GetBE32(data + size)) return false;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      // Depth 8, colour type 6 (RGBA) and no interlacing.
      if (size != 13 || data[8] != 8 || data[9] != 6 || data[12] != 0) return false;
      w = GetBE32(data);
      h = GetBE32(data + 4);
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // The data may be split over several IDAT chunks that form one zlib stream, so they are
      // joined before unpacking.
      packed.insert(packed.end(), data, data + size);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      ended = true;
    }
    at += 12 + size;
  }
  // Refuses a file without its end chunk and bounds the sizes before memory is reserved for them.
  if (!ended || w == 0 || h == 0 || w > 65536 || h > 65536) return false;
  size_t rowBytes = size_t{w} * 4;
  uLongf rawSize = static_cast<uLongf>((rowBytes + 1) * h);
  std::vector<uint8_t> raw(rawSize);
  // A stream that unpacks to fewer bytes than the header promises is refused as well.
  if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size()) {
    return false;
  }
  rgba->resize(rowBytes * h);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = &raw[(rowBytes + 1) * y];
    if (row[0] != 0) return false;
    std::memcpy(rgba->data() + rowBytes * y, row + 1, rowBytes);
  }
  *width = w;
  *height = h;
  return true;
}

}  // namespace simhmd

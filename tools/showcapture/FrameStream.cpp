#include "tools/showcapture/FrameStream.h"

#include <string_view>

namespace showcapture {
namespace {

// Matroska element ids (EBML), by the names of the format's description.
enum : uint32_t {
  kEbml = 0x1A45DFA3,
  kEbmlVersion = 0x4286,
  kEbmlReadVersion = 0x42F7,
  kEbmlMaxIdLength = 0x42F2,
  kEbmlMaxSizeLength = 0x42F3,
  kDocType = 0x4282,
  kDocTypeVersion = 0x4287,
  kDocTypeReadVersion = 0x4285,
  kSegment = 0x18538067,
  kInfo = 0x1549A966,
  kTimestampScale = 0x2AD7B1,
  kMuxingApp = 0x4D80,
  kWritingApp = 0x5741,
  kTracks = 0x1654AE6B,
  kTrackEntry = 0xAE,
  kTrackNumber = 0xD7,
  kTrackUid = 0x73C5,
  kTrackType = 0x83,
  kFlagLacing = 0x9C,
  kCodecId = 0x86,
  kVideo = 0xE0,
  kFlagInterlaced = 0x9A,
  kStereoMode = 0x53B8,
  kPixelWidth = 0xB0,
  kPixelHeight = 0xBA,
  kColourSpace = 0x2EB524,
  kProjection = 0x7670,
  kProjectionType = 0x7671,
  kProjectionPrivate = 0x7672,
  kCluster = 0x1F43B675,
  kTimestamp = 0xE7,
  kSimpleBlock = 0xA3,
};
constexpr uint64_t kStereoSideBySideLeftFirst = 1, kProjectionEquirectangular = 1, kTrackTypeVideo = 1,
                   kProgressive = 2;

using Bytes = std::vector<uint8_t>;

void PutId(Bytes& out, uint32_t id) {
  for (int shift = 24; shift >= 0; shift -= 8)
    if ((id >> shift) != 0) out.push_back(uint8_t(id >> shift));
}

// A size in the eight-byte form, which holds any frame.
void PutLongSize(Bytes& out, uint64_t size) {
  out.push_back(0x01);
  for (int shift = 48; shift >= 0; shift -= 8) out.push_back(uint8_t(size >> shift));
}

// A size in the shortest form: 7 bits for each byte of it.
void PutSize(Bytes& out, uint64_t size) {
  int length = 1;
  while (length < 8 && size >= (uint64_t(1) << (7 * length)) - 1) ++length;
  if (length == 8) return PutLongSize(out, size);
  for (int k = length - 1; k >= 0; --k) {
    uint8_t byte = uint8_t(size >> (8 * k));
    if (k == length - 1) byte |= uint8_t(0x80 >> (length - 1));
    out.push_back(byte);
  }
}

void PutElement(Bytes& out, uint32_t id, const Bytes& payload) {
  PutId(out, id);
  PutSize(out, payload.size());
  out.insert(out.end(), payload.begin(), payload.end());
}

void PutUnsigned(Bytes& out, uint32_t id, uint64_t value) {
  Bytes payload;
  int bytes = 1;
  while (bytes < 8 && (value >> (8 * bytes)) != 0) ++bytes;
  for (int k = bytes - 1; k >= 0; --k) payload.push_back(uint8_t(value >> (8 * k)));
  PutElement(out, id, payload);
}

void PutText(Bytes& out, uint32_t id, std::string_view text) { PutElement(out, id, Bytes(text.begin(), text.end())); }

void PutBigEndian32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// An equirectangular projection cropped to the middle half of the width:
// the bounds are fractions of the full sphere (0.32 fixed point) cut from
// each side, after the version and flags.
Bytes HalfSphereProjection() {
  Bytes bounds;
  PutBigEndian32(bounds, 0);                                                                // version and flags
  for (uint32_t bound : {0u, 0u, 0x40000000u, 0x40000000u}) PutBigEndian32(bounds, bound);  // top bottom left right
  Bytes projection;
  PutUnsigned(projection, kProjectionType, kProjectionEquirectangular);
  PutElement(projection, kProjectionPrivate, bounds);
  return projection;
}

}  // namespace

Bytes FrameStreamHeader(const FrameStreamFormat& format) {
  Bytes ebml;
  PutUnsigned(ebml, kEbmlVersion, 1);
  PutUnsigned(ebml, kEbmlReadVersion, 1);
  PutUnsigned(ebml, kEbmlMaxIdLength, 4);
  PutUnsigned(ebml, kEbmlMaxSizeLength, 8);
  PutText(ebml, kDocType, "matroska");
  PutUnsigned(ebml, kDocTypeVersion, 4);
  PutUnsigned(ebml, kDocTypeReadVersion, 2);

  Bytes info;
  PutUnsigned(info, kTimestampScale, 1000000);  // milliseconds
  PutText(info, kMuxingApp, "showcapture");
  PutText(info, kWritingApp, "showcapture");

  Bytes video;
  PutUnsigned(video, kFlagInterlaced, kProgressive);
  if (format.stereo == StereoLayout::SideBySide) PutUnsigned(video, kStereoMode, kStereoSideBySideLeftFirst);
  PutUnsigned(video, kPixelWidth, format.width);
  PutUnsigned(video, kPixelHeight, format.height);
  PutText(video, kColourSpace, "RGBA");
  if (format.halfSphere) PutElement(video, kProjection, HalfSphereProjection());

  Bytes track;
  PutUnsigned(track, kTrackNumber, 1);
  PutUnsigned(track, kTrackUid, 1);
  PutUnsigned(track, kTrackType, kTrackTypeVideo);
  PutUnsigned(track, kFlagLacing, 0);
  PutText(track, kCodecId, "V_UNCOMPRESSED");
  PutElement(track, kVideo, video);
  Bytes tracks;
  PutElement(tracks, kTrackEntry, track);

  Bytes out;
  PutElement(out, kEbml, ebml);
  // A segment of unknown size: a stream that ends when its input does.
  PutId(out, kSegment);
  out.insert(out.end(), {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  PutElement(out, kInfo, info);
  PutElement(out, kTracks, tracks);
  return out;
}

Bytes FrameBlockHeader(uint64_t milliseconds, size_t bytes) {
  Bytes timestamp;
  PutUnsigned(timestamp, kTimestamp, milliseconds);
  // Track 1, no time offset from the cluster, a key frame.
  const Bytes block = {0x81, 0x00, 0x00, 0x80};
  Bytes out;
  PutId(out, kCluster);
  PutLongSize(out, timestamp.size() + 1 + 8 + block.size() + bytes);
  out.insert(out.end(), timestamp.begin(), timestamp.end());
  PutId(out, kSimpleBlock);
  PutLongSize(out, block.size() + bytes);
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

}  // namespace showcapture

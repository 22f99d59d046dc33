/*
 * Writes a payload behind a fixed header and checks that header field by field before handing a
 * payload back. Save and Load each spell out the field order and widths by hand, through Put and
 * through Get at fixed offsets, so the two must change together. The object holds only the
 * folder's path: each call opens its own file, and an empty folder turns both loading and saving
 * off.
 */
#include "gpu/impl/DiskCache.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "gpu/impl/Diagnostics.h"
#include "platform/os/Files.h"

namespace gpu {

namespace {

constexpr char kMagic[8] = {'V', 'E', 'L', 'L', 'C', 'A', 'C', 'H'};
constexpr uint32_t kEnvelopeVersion = 1;
// No payload the layer saves comes near this; a larger size field is damage.
constexpr uint64_t kLargestPayload = 256ull << 20;

// The envelope, written field by field in little-endian order.
struct Envelope {
  // Load fills these; Save writes the same fields in this order after the magic. A changed width
  // or place needs a new kEnvelopeVersion, or old files would be read at the wrong offsets.
  uint32_t version = kEnvelopeVersion;
  uint32_t kind = 0;
  uint64_t key = 0;
  uint64_t size = 0;
  uint64_t checksum = 0;
};
// Summed from the written widths, 8 + 4 + 4 + 8 + 8 + 8 = 40 bytes; sizeof(Envelope) would leave
// out the magic.
constexpr size_t kEnvelopeBytes = sizeof(kMagic) + 4 + 4 + 8 + 8 + 8;

// Appends the lowest byte first whatever the host's byte order: the value 1 in 4 bytes becomes 1,
// 0, 0, 0.
void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t Get(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  // Widened before the shift, because a byte promoted to int cannot be shifted by up to 56 bits.
  for (int i = 0; i < bytes; ++i) value |= uint64_t{in[i]} << (8 * i);
  return value;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// Passing one call's result as the next call's seed hashes the pieces as if they were joined; an
// empty piece returns the seed unchanged.
uint64_t Fnv1a(const void* data, size_t size, uint64_t seed) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint64_t hash = seed;
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string DiskCache::DefaultFolder() {
#ifdef _WIN32
  const std::string local = Environment("LOCALAPPDATA");
  return local.empty() ? "" : local + "\\vell";
#else
  // A relative XDG_CACHE_HOME is invalid and is ignored, as the base
  // directory rules say.
  const std::string xdg = Environment("XDG_CACHE_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/vell";
  const std::string home = Environment("HOME");
  return home.empty() ? "" : home + "/.cache/vell";
#endif
}

std::string DiskCache::PathOf(const std::string& name) const { return folder_ + "/" + name; }

std::optional<std::vector<uint8_t>> DiskCache::Load(const std::string& name, CacheKind kind, uint64_t key) const {
  if (folder_.empty()) return std::nullopt;
  const std::string path = PathOf(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  auto ignore = [&](const char* why) -> std::optional<std::vector<uint8_t>> {
    diag::Report("ignoring the cache file " + path + ": " + why);
    return std::nullopt;
  };
  uint8_t head[kEnvelopeBytes];
  in.read(reinterpret_cast<char*>(head), sizeof(head));
  const size_t got = static_cast<size_t>(in.gcount());
  // The length is tested first so that memcmp never reads bytes the file did not fill.
  if (got < sizeof(kMagic) || std::memcmp(head, kMagic, sizeof(kMagic)) != 0)
    return ignore("not a cache file of this program");
  if (got < sizeof(head)) return ignore("shorter than its header");
  const uint8_t* field = head + sizeof(kMagic);
  Envelope e;
  e.version = static_cast<uint32_t>(Get(field, 4));
  e.kind = static_cast<uint32_t>(Get(field + 4, 4));
  e.key = Get(field + 8, 8);
  e.size = Get(field + 16, 8);
  e.checksum = Get(field + 24, 8);
  // Tested before the other fields are trusted, as another version may have laid them out
  // differently.
  if (e.version != kEnvelopeVersion) return ignore("written by another version of the cache");
  if (e.kind != static_cast<uint32_t>(kind)) return ignore("holds another kind of data");
  // Another key under the same name is an older entry, not damage: it is
  // replaced by the next save without a word.
  if (e.key != key) return std::nullopt;
  // Must precede the allocation below, which takes its size straight from the file.
  if (e.size > kLargestPayload) return ignore("its size field is damaged");
  std::vector<uint8_t> payload(static_cast<size_t>(e.size));
  if (!in.read(reinterpret_cast<char*>(payload.data()), static_cast<std::streamsize>(payload.size())))
    return ignore("shorter than its header says");
  // The read stopped exactly at the payload's end, so any further byte means the size field and
  // the file disagree.
  if (in.peek() != std::ifstream::traits_type::eof()) return ignore("longer than its header says");
  if (Fnv1a(payload.data(), payload.size()) != e.checksum) return ignore("its checksum does not match");
  return payload;
}

bool DiskCache::Save(const std::string& name, CacheKind kind, uint64_t key, const void* payload, size_t size) const {
  // The same limit as in Load, so nothing is saved that would be ignored when read back.
  if (folder_.empty() || size > kLargestPayload) return false;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) return false;
  std::vector<uint8_t> bytes(kMagic, kMagic + sizeof(kMagic));
  Put(bytes, kEnvelopeVersion, 4);
  Put(bytes, static_cast<uint32_t>(kind), 4);
  Put(bytes, key, 8);
  Put(bytes, size, 8);
  Put(bytes, Fnv1a(payload, size), 8);
  const auto* data = static_cast<const uint8_t*>(payload);
  bytes.insert(bytes.end(), data, data + size);

  // A name of this process and save alone; the rename then replaces the old
  // file in one step.
  static std::atomic<unsigned> saves{0};
  // The temporary name extends the final path, so both lie in one folder and the rename stays
  // within it.
  const std::string path = PathOf(name);
  const std::string temporary =
      path + ".tmp-" + std::to_string(platform::os::ProcessId()) + "-" + std::to_string(saves++);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, and a full disk may show only then, so the stream is
    // tested after the close and not just after the write.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  if (!platform::os::RenameOver(temporary, path)) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace gpu

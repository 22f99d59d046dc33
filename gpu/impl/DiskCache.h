// Files the layer keeps between runs to start faster: compiled shaders and
// the driver's pipeline cache, in the user's cache folder
// ($XDG_CACHE_HOME/vell, else ~/.cache/vell; %LOCALAPPDATA%\vell on Windows).
//
// Every file is an envelope around its payload: a magic, the envelope's
// version, the kind of payload, a 64-bit key and the payload's size and
// checksum. A file is only ever used when all of these match what the caller
// asks for, so a corrupt, truncated or foreign file (another key, another
// kind, another program's bytes) is ignored with one line and replaced at the
// next save. Saving goes through a temporary name and a rename, so a reader
// never sees half a file and runs beside each other cannot mix their bytes.
// A folder that cannot be made or written costs the saving and nothing else.
#pragma once

#include "gpu/impl/Private.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gpu {

// 64-bit FNV-1a, continued from `seed` (the offset basis by default): the
// cache's keys and checksums. Not a defence against a hostile writer, who
// could as well write the program itself; it tells a damaged file from a good one.
uint64_t Fnv1a(const void* data, size_t size, uint64_t seed = 14695981039346656037ull);
inline uint64_t Fnv1a(std::string_view text, uint64_t seed = 14695981039346656037ull) {
  return Fnv1a(text.data(), text.size(), seed);
}

// The kinds of payload; a file of one kind is never read as another.
enum class CacheKind : uint32_t { CompiledShader = 1, PipelineCache = 2 };

class DiskCache {
 public:
  // The user's cache folder for this program, or empty when the environment
  // names none (no XDG_CACHE_HOME, HOME or LOCALAPPDATA).
  static std::string DefaultFolder();

  explicit DiskCache(std::string folder) : folder_(std::move(folder)) {}

  // The payload stored under `name` for `kind` and `key`, or nothing: when
  // there is no file (silently) or when the file does not hold what was asked
  // for (one line naming the file and what was wrong).
  std::optional<std::vector<uint8_t>> Load(const std::string& name, CacheKind kind, uint64_t key) const;
  // Stores the payload under `name`; false when it could not be saved (the
  // caller goes on as before).
  bool Save(const std::string& name, CacheKind kind, uint64_t key, const void* payload, size_t size) const;

  const std::string& Folder() const { return folder_; }

 private:
  std::string PathOf(const std::string& name) const;

  std::string folder_;
};

}  // namespace gpu

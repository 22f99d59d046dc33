// Draws and dispatches the layer drops instead of recording, counted by
// reason: a frame that comes out empty can then say why. The device prints
// the counts as it goes when validation is on.
#pragma once

#include "gpu/impl/Private.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gpu {

enum class Work : uint8_t { Draw, Dispatch, kCount };

enum class SkipReason : uint8_t {
  GpuLost,
  NoVertexShader,
  NoPixelShader,
  NoComputeShader,
  NothingToDo,
  NoViewport,
  NoTarget,
  NoTopology,
  BadIndexRange,
  InputNotInLayout,
  NoGeometryShaders,
  TooManyGroups,
  PipelineFailed,
  NoPassCommands,
  kCount,
};

template <typename E>
constexpr size_t EnumIndex(E e) {
  return static_cast<size_t>(e);
}

class SkipCounts {
 public:
  void Count(Work work, SkipReason reason) { ++counts_[EnumIndex(work)][EnumIndex(reason)]; }
  // One line per kind of work and reason with a non-zero count, as
  // "draws skipped, no viewport: 3".
  std::vector<std::string> Lines() const;

 private:
  uint32_t counts_[EnumIndex(Work::kCount)][EnumIndex(SkipReason::kCount)] = {};
};

}  // namespace gpu

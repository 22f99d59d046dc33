#include "platform/gpu/SkipCounts.h"

#include <iterator>

namespace gpu {

namespace {

constexpr const char* kWorkNames[] = {"draws", "dispatches"};
static_assert(std::size(kWorkNames) == EnumIndex(Work::kCount));

// In the order of SkipReason.
constexpr const char* kReasonTexts[] = {
    "the GPU is lost",
    "no vertex shader",
    "no pixel shader",
    "no compute shader",
    "zero vertices, instances or groups",
    "no viewport of non-zero size",
    "no render target or depth target",
    "no primitive topology",
    "no index buffer, or indices outside it",
    "a vertex shader input the input layout does not supply",
    "a geometry shader on a device without them",
    "more groups than the device allows",
    "the pipeline could not be built",
};
static_assert(std::size(kReasonTexts) == EnumIndex(SkipReason::kCount));

}  // namespace

std::vector<std::string> SkipCounts::Lines() const {
  std::vector<std::string> lines;
  for (size_t w = 0; w < std::size(kWorkNames); ++w)
    for (size_t r = 0; r < std::size(kReasonTexts); ++r)
      if (counts_[w][r])
        lines.push_back(std::string(kWorkNames[w]) + " skipped, " + kReasonTexts[r] + ": " +
                        std::to_string(counts_[w][r]));
  return lines;
}

}  // namespace gpu

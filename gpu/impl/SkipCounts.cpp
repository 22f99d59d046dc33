/*
 * Turns the table of skipped work into readable text. Lines walks the table by kind of work and
 * then by reason, and the two helpers supply the wording for each non-zero entry. It only reads
 * the counts, so calling it again reports the same totals plus whatever was counted since.
 */
#include "gpu/impl/SkipCounts.h"

namespace gpu {

namespace {

// A switch rather than a list in enum order: each reason sits beside its
// text, and the compiler names a reason that has none.
const char* WorkName(Work work) {
  switch (work) {
    case Work::Draw:
      return "draws";
    case Work::Dispatch:
      return "dispatches";
    case Work::kCount:
      break;
  }
  // Reached for kCount or a value outside the enum, so the caller still gets a printable string.
  return "work";
}

// There is no default case, because one would silence the compiler's warning about a reason
// without text.
const char* ReasonText(SkipReason reason) {
  switch (reason) {
    case SkipReason::GpuLost:
      return "the GPU is lost";
    case SkipReason::NoVertexShader:
      return "no vertex shader";
    case SkipReason::NoPixelShader:
      return "no pixel shader";
    case SkipReason::NoComputeShader:
      return "no compute shader";
    case SkipReason::NothingToDo:
      return "zero vertices, instances or groups";
    case SkipReason::NoViewport:
      return "no viewport of non-zero size";
    case SkipReason::NoTarget:
      return "no render target or depth target";
    case SkipReason::NoTopology:
      return "no primitive topology";
    case SkipReason::BadIndexRange:
      return "no index buffer, or indices outside it";
    case SkipReason::InputNotInLayout:
      return "a vertex shader input the input layout does not supply";
    case SkipReason::NoGeometryShaders:
      return "a geometry shader on a device without them";
    case SkipReason::TooManyGroups:
      return "more groups than the device allows";
    case SkipReason::PipelineFailed:
      return "the pipeline could not be built";
    case SkipReason::NoPassCommands:
      return "no command buffer could be had for the rendering pass";
    case SkipReason::kCount:
      break;
  }
  return "an unnamed reason";
}

}  // namespace

std::vector<std::string> SkipCounts::Lines() const {
  std::vector<std::string> lines;
  // A count of 3 for Draw and NoViewport gives "draws skipped, no viewport of non-zero size: 3".
  // With nothing skipped the list is empty.
  for (size_t w = 0; w < EnumIndex(Work::kCount); ++w)
    for (size_t r = 0; r < EnumIndex(SkipReason::kCount); ++r)
      if (counts_[w][r])
        lines.push_back(std::string(WorkName(Work(w))) + " skipped, " + ReasonText(SkipReason(r)) + ": " +
                        std::to_string(counts_[w][r]));
  return lines;
}

}  // namespace gpu

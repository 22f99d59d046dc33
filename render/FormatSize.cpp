/*
 * Looks texel sizes up in a switch, so a newly uploaded format needs its own case.
 */
#include "render/FormatSize.h"

#include "render/DebugReport.h"

namespace render {

uint32_t FormatSize(gpu::Format format) {
  switch (format) {
    case gpu::kFormatR32Float:
      return 4;
    default:
      DebugReport("Unhandled FormatSize");
      return 0;
  }
}

}  // namespace render

#include "render/DebugReport.h"

namespace render {

void DebugReport(const char*) {}
void DebugReport(bool, const char*) {}

}  // namespace render

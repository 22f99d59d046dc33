// The diagnostics hook of the rendering toolkit: what a caller found wrong
// that nothing else would tell (a shader's compile errors, a write larger
// than its constant), said once per call on stderr through the logger. It
// only reports: it shows no box, aborts nothing and returns to the caller.
#pragma once

namespace render {

void DebugReport(const char* message);
// Reports `message` when `condition` does not hold.
void DebugReport(bool condition, const char* message);

}  // namespace render

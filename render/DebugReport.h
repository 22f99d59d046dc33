// The diagnostics hook. It deliberately does nothing: the demo shows no
// messages after start-up and keeps no log, but the call sites document
// which conditions were worth reporting.
#pragma once

namespace render {

void DebugReport(const char* message);
void DebugReport(bool condition, const char* message);

}  // namespace render

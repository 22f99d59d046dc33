/*
 * Logs each message as a warning, passed through "%s" so its own percent signs print literally.
 */
#include "render/DebugReport.h"

#include "platform/Log.h"

namespace render {

void DebugReport(const char* message) { platform::Log("render", platform::LogLevel::Warning, "%s", message); }

void DebugReport(bool condition, const char* message) {
  if (!condition) DebugReport(message);
}

}  // namespace render

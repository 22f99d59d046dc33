/*
 * Turns an undeclared shader name into one validation message per shader and name, remembered for
 * the life of the process.
 */
#include "render/UndeclaredNames.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "gpu/Gpu.h"

namespace render {

void ReportUndeclaredName(const char* shaderName, const char* setter, const char* name) {
  if (!gpu::ValidationEnabled()) return;
  // Renderers may run side by side on threads of their own.
  static std::mutex lock;
  static std::set<std::pair<std::string, std::string>> reported;
  {
    // Held for the lookup and insert only; the message is built and sent after the lock is
    // released.
    std::lock_guard<std::mutex> guard(lock);
    // The setter is not part of the key, so one name given to two setters of a shader is reported
    // once. A null name counts as the empty string.
    if (!reported.emplace(shaderName, name ? name : "").second) return;
  }
  gpu::ReportValidationFinding(std::string(shaderName) + ": " + setter + "(\"" + (name ? name : "") +
                               "\"): no stage of the shader declares that name");
}

}  // namespace render

// Layer-internal side of the diagnostics and test hooks declared in Gpu.h.
#pragma once

#include <string>

namespace gpu::diag {

bool ValidationRequested();
void RecordValidationMessage(const std::string& message);
// Counts one object creation; true when this one is the injected failure.
bool CreationFails();
void CountPipelineCreated();
// Prints a layer message to stderr (creation failures, lost swap chains).
void Report(const std::string& message);

}  // namespace gpu::diag

// Layer-internal side of the diagnostics and test hooks declared in Gpu.h.
#pragma once

#include "gpu/impl/Private.h"

#include <string>

#include "gpu/impl/Refusal.h"

namespace gpu::diag {

bool ValidationRequested();
void RecordValidationMessage(const std::string& message);
// Counts one object creation; true when this one is the injected failure.
bool CreationFails();
void CountPipelineCreated();
void CountShaderCompiled();
// Prints a layer message to stderr (creation failures, lost swap chains).
void Report(const std::string& message);

// The start every creating call shares: an out pointer, a description (for
// the calls that take one), then the creation is counted and may be the
// injected one. Refusal::None when the call goes on.
Refusal BeginCreation(bool hasOut, bool hasDescription = true);

// A creating call (`call`, e.g. "CreateTexture2D") gives no object for
// `reason`: with validation on it prints "<call> refused: <why>", and the
// first time in the process, whatever the setting, one line that says what
// failed (what the caller does without it is the caller's to say; see
// FailedCreations). Returns the reason's Result.
Result Refuse(const char* call, Refusal reason);
// A call that does nothing for `reason` (a copy of a texture not made for
// it): with validation on, a validation finding "<call> refused: <why>" each
// time, kept for TakeValidationMessages; otherwise one line, the first time
// in the process. Returns the reason's Result.
Result RefuseCall(const char* call, Refusal reason);
// Whether the test hook makes every new texture copyable.
bool TexturesMadeCopyable();
// The same for the device itself, without the first-failure line: a caller
// cannot go on without its device and says so in its own words.
Result RefuseDevice(Refusal reason);

}  // namespace gpu::diag

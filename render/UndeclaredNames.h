// A constant or resource name that no stage of a program or pass declares
// is a misspelling the shaders would otherwise take in silence (a stage
// ignores names it lacks, which lets a program send each parameter to all
// its stages). With GPU validation on (VELL_GPU_VALIDATION=1) each such name
// is said once per shader, as a validation message, so whatever checks those
// fails on it too.
#pragma once

namespace render {

// `setter` is the call that was given `name`, e.g. "SetFloat".
void ReportUndeclaredName(const char* shaderName, const char* setter, const char* name);

}  // namespace render

/*
 * Both overloads discard their arguments, so callers must handle a reported condition themselves.
 */
#include "render/DebugReport.h"

void DebugReport(const char*) {}
void DebugReport(bool, const char*) {}

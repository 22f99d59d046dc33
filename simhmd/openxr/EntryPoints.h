// xrGetInstanceProcAddr: every function the runtime implements, by name.
#pragma once

#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

XRAPI_ATTR XrResult XRAPI_CALL GetInstanceProcAddr(XrInstance instance, const char* name, PFN_xrVoidFunction* function);

}  // namespace simhmd::openxr

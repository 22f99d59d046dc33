// xrGetInstanceProcAddr: every function the runtime implements, by name.
#pragma once

#include "simhmd/openxr/XrApi.h"

namespace xrrt {

XRAPI_ATTR XrResult XRAPI_CALL GetInstanceProcAddr(XrInstance instance, const char* name, PFN_xrVoidFunction* function);

}  // namespace xrrt

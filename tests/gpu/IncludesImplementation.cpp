// Never built: a test compiles this as any target outside the GPU layer would
// and expects the build to stop, since the layer's implementation is its own.
#include "gpu/impl/DeviceImpl.h"

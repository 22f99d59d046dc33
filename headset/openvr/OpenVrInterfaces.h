// The application side of the OpenVR-shaped loader: initialisation as a
// scene application and a module-wide cache of the interfaces. Before every
// access the runtime's init token is compared with the one saved at the last
// access; a different token clears the cache, and a missing interface is
// fetched by its version string and kept.
#pragma once

#include "hmdapi/OpenVr.h"

namespace headset::openvr {

// Connects to the runtime; the system interface, or null with *error set.
vr::IVRSystem* Init(vr::EVRInitError* error, vr::EVRApplicationType type);
void Shutdown();

vr::IVRSystem* System();
vr::IVRCompositor* Compositor();
vr::IVRSettings* Settings();

}  // namespace headset::openvr

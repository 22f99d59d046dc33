/*
 * Starts and stops the OpenVR runtime and hands out its interfaces from one shared cache. System,
 * Compositor and Settings go through Fetch, so callers should ask again at each use and not hold a
 * pointer across Init or Shutdown.
 */
#include "headset/openvr/OpenVrInterfaces.h"

namespace headset::openvr {
namespace {

struct InterfaceCache {
  uint32_t token = 0;
  vr::IVRSystem* system = nullptr;
  vr::IVRCompositor* compositor = nullptr;
  vr::IVRSettings* settings = nullptr;

  void Clear() {
    system = nullptr;
    compositor = nullptr;
    settings = nullptr;
  }

  // A changed token means the runtime was restarted or shut down, which leaves the cached pointers
  // dangling.
  void CheckToken() {
    uint32_t current = VR_GetInitToken();
    if (current != token) {
      Clear();
      token = current;
    }
  }
};

InterfaceCache g_cache;

template <typename T>
T* Fetch(T*& slot, const char* version) {
  g_cache.CheckToken();
  if (!slot) {
    vr::EVRInitError error = vr::VRInitError_None;
    // A failed fetch leaves the slot null, so the next call tries again.
    slot = static_cast<T*>(VR_GetGenericInterface(version, &error));
  }
  return slot;
}

}  // namespace

vr::IVRSystem* Init(vr::EVRInitError* error, vr::EVRApplicationType type) {
  vr::EVRInitError result = vr::VRInitError_None;
  g_cache.token = VR_InitInternal2(&result, type, nullptr);
  // Needed because the new token is already stored: CheckToken would see no change and keep the
  // old pointers.
  g_cache.Clear();
  vr::IVRSystem* system = nullptr;
  if (result == vr::VRInitError_None) {
    if (VR_IsInterfaceVersionValid(vr::IVRSystem_Version)) {
      system = System();
    } else {
      VR_ShutdownInternal();
      result = vr::VRInitError_Init_InterfaceNotFound;
    }
  }
  if (error) *error = result;
  return system;
}

void Shutdown() { VR_ShutdownInternal(); }

vr::IVRSystem* System() { return Fetch(g_cache.system, vr::IVRSystem_Version); }
vr::IVRCompositor* Compositor() { return Fetch(g_cache.compositor, vr::IVRCompositor_Version); }
vr::IVRSettings* Settings() { return Fetch(g_cache.settings, vr::IVRSettings_Version); }

}  // namespace headset::openvr

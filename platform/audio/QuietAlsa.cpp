#include "platform/audio/QuietAlsa.h"

#ifdef _WIN32

namespace platform::audio {
// Windows has no ALSA: nothing prints behind the sound layer's back.
void QuietAlsaErrors() {}
}  // namespace platform::audio

#else

#include <dlfcn.h>

namespace platform::audio {
namespace {

// The library's handler type, declared here so that no ALSA header is needed
// to build: the sound layer loads the library at run time, and so do we.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void Silent(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsaErrors() {
  // Loaded once and kept: the sound layer then opens this same instance, which
  // carries the handler.
  static void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!library) return;
  if (auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"))) set(&Silent);
}

}  // namespace platform::audio

#endif

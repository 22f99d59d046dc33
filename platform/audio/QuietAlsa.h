// Keeps the ALSA library's own complaints (a dozen lines on a machine without
// a sound card) off stderr; our own message says what happened instead.
#pragma once

namespace platform::audio {

// Installs a silent error handler in the ALSA library the sound layer is
// about to load. Does nothing where that library is not installed.
void QuietAlsaErrors();

}  // namespace platform::audio

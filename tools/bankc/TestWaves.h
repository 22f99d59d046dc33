// The small bank the program ships until the song brings its own sounds:
// three waves synthesised here, each a steady sound whose loop repeats
// exactly (every partial sits on a whole number of cycles per loop), after
// a short fade-in.
#pragma once

#include <vector>

#include "tools/bankc/DlsWriter.h"

namespace bankc {

// "voice": a sung vowel on C4 (root key 60), harmonics shaped by formants.
// "glass": a rubbed-glass tone on C5 (root key 72), slowly beating.
// "breath": a breathy band of noise around 1.6 kHz (root key 60).
std::vector<BankWave> MakeTestWaves();

}  // namespace bankc

// The human-writable song text: compiled into song bytes by songc, printed
// from song bytes by songdump (compiling a dump gives the same bytes back).
// docs/song-format.md describes the text.
#pragma once

#include "synth/NoteNames.h"
#include "synth/SongCompiler.h"
#include "synth/SongDumper.h"
#include "synth/SongSymbols.h"

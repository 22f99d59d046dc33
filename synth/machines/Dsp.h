// Everything a machine usually needs from the shared DSP pieces.
#pragma once

#include "synth/machines/DspConstants.h"
#include "synth/machines/DspTables.h"
#include "synth/machines/NoteFrequencyTable.h"
#include "synth/machines/StateVariableFilter.h"

// Waves as sampled machines read them from a bank: raw 16-bit samples at
// byte offsets written in the song. Which bank a program or tool reads is
// decided in data/ProgramBank.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "synth/bank/BankReader.h"
#include "synth/bank/DlsIndex.h"

namespace synth::bank {

// Reads the u32 byte count at `offset` and count / 2 signed 16-bit
// little-endian samples behind it. Fails, leaving `samples` empty, when
// the bank is closed or the count runs past the bank's end.
bool LoadBankWave(const BankReader& bank, uint32_t offset, std::vector<int16_t>& samples);

}  // namespace synth::bank
